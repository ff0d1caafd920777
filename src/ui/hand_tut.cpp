#include "ui/hand_tut.h"

namespace ink {

void HandTut::describe(ComponentFields& f) {
    f.field("posHand", &HandTut::posHand);
    f.field("currentpoint", &HandTut::currentpoint);
}

void HandTut::fixedUpdate() {}

void HandTut::SetPosHand(const std::vector<Ref<GameObject>>& list) {
    currentpoint = 0;
    posHand = list;
}

void HandTut::AcitveMe() {}

void HandTut::DisableMe() {}

void HelpPanel::describe(ComponentFields& f) { PopUpProperties::describe(f); }

void HelpPanel::OpenMe() { PopUpProperties::OpenMe(); }

void HelpPanel::CloseMe() { PopUpProperties::CloseMe(); }

void HelpPanel::BtnWatch() {}

void HelpPanel::Reward() {}

}  // namespace ink
