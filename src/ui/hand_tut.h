// The tutorial aids: HandTut travels along the level's hint path again and again;
// HelpPanel is the help pop-up with its looping animation and a video button.
#pragma once

#include <vector>

#include "ui/ui_properties.h"

namespace ink {

class SkeletonGraphic;

class HandTut : public Component {
  public:
    std::vector<Ref<GameObject>> posHand;
    int currentpoint = 0;

    static void describe(ComponentFields& f);
    void fixedUpdate() override;
    void SetPosHand(const std::vector<Ref<GameObject>>& list);
    void AcitveMe();
    void DisableMe();
};

class HelpPanel : public PopUpProperties {
  public:
    Ref<SkeletonGraphic> sa;  // the looping help animation, drawn in the pop-up's canvas
    Ref<GameObject> btnWatch;
    Ref<GameObject> bouderDes;

    static void describe(ComponentFields& f);
    using PopUpProperties::OpenMe;
    void OpenMe() override;
    void CloseMe() override;
    void BtnWatch();
    void Reward();
};

}  // namespace ink
