/*
 * Lights stars up to the chosen count and, on confirming, opens the store page for exactly five;
 * any other count just closes the pop-up. starSlect carries the choice between the two button
 * handlers.
 */
#include "ui/rating_manager.h"

#include "platform/animation/clip_animation.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"

namespace ink {

void RatingManager::describe(ComponentFields& f) {
    PopUpProperties::describe(f);
    f.field("lstStar", &RatingManager::lstStar)
        .method("BtnSlectStar", &RatingManager::BtnSlectStar)
        .method("BtnConfirmRate", &RatingManager::BtnConfirmRate);
}

void RatingManager::DisplayStar() {
    for (size_t i = 0; i < lstStar.size(); ++i)
        if (GameObject* star = lstStar[i].get()) star->setActive(static_cast<int>(i) < starSlect);
}

// Going from 2 to 4 stars animates only indices 2 and 3; choosing fewer animates none. DisplayStar
// comes first so that the new stars are active before their animation is played.
void RatingManager::BtnSlectStar(int type) {
    const int before = starSlect;
    starSlect = type;
    DisplayStar();
    // Stars that just lit pop in.
    for (int i = before; i < type && i < static_cast<int>(lstStar.size()); ++i) {
        GameObject* star = lstStar[static_cast<size_t>(i)].get();
        ClipAnimator* anim = star ? star->getComponent<ClipAnimator>() : nullptr;
        if (anim && anim->hasState(kStarAnimation)) anim->play(kStarAnimation, 0);
    }
}

void RatingManager::BtnConfirmRate() {
    if (starSlect == 5) {
        std::string store = kDefaultStoreAddress;
        // Runs before the link is joined, so the link is built from whatever address this call
        // leaves in store.
        Settings::apply(kStoreAddressSetting, store);
        Device::openUrl(store + "/store/apps/details?id=" + Device::packageId());
    }
    CloseMe();
}

}  // namespace ink
