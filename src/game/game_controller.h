// GameController: one attempt at one level in the gameplay scene, from the
// level's load through BEGIN, PLAY and RESULT to the win or loss sequence,
// and the player's commands on the gameplay screen.
#pragma once

#include <string>
#include <vector>

#include "ui/ui_properties.h"

namespace ink {

class Datacontroller;
class LevelController;
class MusicController;
class DrawingManager;
class Button;
class Image;
class SkeletonAnimation;
class InputField;
class ResultPanel;
class CountTimeResult;
class ClipAnimator;
class HandTut;

class GameController : public UIProperties {
  public:
    enum class STATE : int { BEGIN = 0, PLAY = 1, RESULT = 2 };

    STATE state = STATE::BEGIN;
    static inline GameController* instance = nullptr;
    Ref<Datacontroller> dataController;
    Ref<LevelController> levelController;
    Ref<MusicController> musicController;
    Ref<DrawingManager> drawingManager;
    Ref<GameObject> loadingPanel;
    Ref<GameObject> hintPanel;
    Ref<GameObject> hintHand;
    Ref<GameObject> maskBtn;
    Ref<Button> btnHint, btnSkip, btnHome, btnSelectLevel, btnReset;
    Ref<TextNeedTranslate> levelText;
    Ref<TextNeedTranslate> desText;
    Ref<ResultPanel> resultPanel;
    std::vector<Ref<Image>> imageAn;
    std::vector<Ref<Text>> textAn;
    std::vector<Ref<SkeletonAnimation>> skeAn;
    Ref<CountTimeResult> countTimeResult;
    Ref<ClipAnimator> GamePlayPanel;
    bool win = false;
    Ref<HandTut> handTut;
    Ref<GameObject> btnAnUI, btnLeft, btnRight;
    Color colorAn{0, 0, 0, 0};
    Vec2 maskPos;
    int countTabAnUI = 0;
    Ref<GameObject> nhaplevelpanel;
    Ref<InputField> ipf;
    std::string nameTempFlowFirstOpen;
    const LevelController* level = nullptr;  // the loaded template, not instantiated
    bool acitveAll = false;
    bool lockDrawBecauseSpecialLevel = false;
    float timeTemp = 1;
    static constexpr int kTapsToHideUi = 3;
    // Unusable level templates passed over in a row; a whole lap of them stops the
    // skipping instead of reloading the scene forever.
    static inline int skippedInARow = 0;

    static void describe(ComponentFields& f);

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onDestroy() override;

    void Loadlevel();
    void ChangeStageBegin();
    void EndDrawFunc();
    void CountTimeResultFunc();
    void WinFunc();
    void LoseFunc(bool loseByDraw);
    void FirstOpenWin();
    void FirstOpenLose();
    void ReplayFunc();
    void Vibrate();
    bool CheckPanelActive();

    // Gameplay commands (buttons and the result panel).
    void BtnReplay();
    void BtnNext();
    void BtnHint();
    void EventHint();
    void BtnSkip(std::string name);
    void EventSkipLevel();
    void SelectLvFunc();
    void BtnBackSelectLV();
    void BtnHome();
    void BtnHelp();
    void BtnRemoveAds();
    // Developer shortcuts (shown with the test switch).
    void AnUI();
    void BtnAnUI();
    void BtnNextHack();
    void BtnNhapLevel(bool bat);
    void BtnOKInput();
    // The level a typed number plays, 0-based: anything but 2 and above plays the first.
    static int LevelFromInput(const std::string& text);

    // Esc or the back key: the top pop-up closes first, then the player goes to the menu.
    void BackKey();

    // "00" up to 9, "0" from 10 to 99, nothing from 100 on.
    static std::string ZeroPrefix(int levelNumber);

  private:
    // The authored colours of the hide-UI graphics, to bring them back.
    std::vector<Color> shownColors_;
};

}  // namespace ink
