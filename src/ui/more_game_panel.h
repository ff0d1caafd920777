// The more-games displays: MoreGamePanel, the strip of our other games that opens
// after the last level, and BouderMoreGame, one cell of it or the single badge.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Datacontroller;
class RawImage;
class ScrollRect;
class Text;

class BouderMoreGame : public Component {
  public:
    int index = 0;  // position in the panel's list that this cell shows
    Ref<Text> nameGameText;
    Ref<RawImage> icon;

    static void describe(ComponentFields& f);
    void Display();
    void BtnClick();
    void BtnMoreGame();
    // Shows entry 0 of the badge's list, or hides the badge when it is empty.
    void ShowBadge();
};

class MoreGamePanel : public Component {
  public:
    std::vector<Ref<BouderMoreGame>> bouderMoreGame;
    Ref<ScrollRect> sc;
    Ref<Datacontroller> dataController;

    static void describe(ComponentFields& f);
    void Open();
    void Close();
    void SetEnablePopupEnd();
    void Load();
    void LoadScript() { Load(); }
};

}  // namespace ink
