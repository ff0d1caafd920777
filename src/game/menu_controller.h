// MenuController: the menu scene "Menu": the progress label, play, level select,
// settings and remove-ads buttons, the once-per-run bookkeeping (run count, the
// furthest unlocked level) and the developer unlock.
#pragma once

#include "ui/ui_properties.h"

namespace ink {

class BouderMoreGame;
class Datacontroller;
class MusicController;

class MenuController : public UIProperties {
  public:
    static constexpr const char* kSceneName = "Menu";

    static inline MenuController* instance = nullptr;
    Ref<GameObject> loadingPanel;
    // Open the level select when the menu scene starts (set by the gameplay scene).
    static inline bool showSelectLevel = false;
    Ref<Datacontroller> _datacontrol;
    Ref<MusicController> _musicControl;
    Ref<GameObject> btnRemoveAds;
    Ref<BouderMoreGame> moreGameObj;  // shows the next game once the player has used it
    Ref<TextNeedTranslate> levelText;
    static inline bool checkSession = false;
    int countHack = 0;
    // The developer unlock's tap target, shown only with the test switch.
    Ref<GameObject> btnHack;
    // The "quit the game?" question that the back key raises on the menu.
    Ref<GameObject> quitPanel;

    static constexpr int kTapsToUnlock = 10;

    static void describe(ComponentFields& f);

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void SetLevelText();
    void ShowSelectLevelPanel();
    void DisplayBtnRemoveAds();

    void BtnTaptoplay();
    void BtnSelectLevel();
    void BtnSetting();
    void BtnRemoveAds();
    void BtnHack();

    // Esc or the back key: the top pop-up closes first, then the quit question opens.
    void BackKey();
    // The quit question's answers.
    void BtnQuit(bool confirm);

  private:
    Datacontroller* data() const;
};

}  // namespace ink
