// The end of an attempt on screen: the countdown display, the gameplay panel's
// animation end events with the waits that follow, and the result panel.
#pragma once

#include <string>

#include "ui/ui_properties.h"

namespace ink {

class BouderMoreGame;
class ClipAnimator;
class GameController;
class Image;
class MoreGamePanel;

class CountTimeResult : public Component {
  public:
    Ref<ClipAnimator> anim;
    Ref<Text> timeText;
    Ref<Image> fill;  // optional ring that drains over the whole countdown

    static void describe(ComponentFields& f);
    void update() override;
    void OpenMe();
    void PlayMe();
    void CloseMe();

  private:
    int total_ = 0;  // seconds the countdown started from
};

class GamePlayPanel : public Component {
  public:
    Ref<GameController> gameController;

    static void describe(ComponentFields& f);
    void start() override;
    void EventEndOn();
    void EventEndOff();

  private:
    Routine delayShowWin();
    Routine delayShowLose();
};

class ResultPanel : public PopUpProperties {
  public:
    Ref<GameController> gameController;
    Ref<GameObject> btnNext;
    Ref<GameObject> btnSkip;
    Ref<MoreGamePanel> moreGamePanel;
    Ref<BouderMoreGame> moreGameObj;
    Ref<TextNeedTranslate> iqText;

    static void describe(ComponentFields& f);
    using PopUpProperties::OpenMe;
    void OpenMe() override;
    void BtnNext();
    void BtnReplay();
    void BtnSelectLevel();
    void BtnSkip(std::string name);
    // The single more-games badge; for the panel's animations and controls.
    void LoadMoreGame();
};

}  // namespace ink
