/*
 * Counts rewarded videos towards removing ads and mirrors the count in a label and a bar. A button
 * press asks AdsController for a video; its callback runs the reward step, which saves the count
 * and redraws. Once the goal is met, that step also removes the ads, reports the event, hides the
 * popup and starts the background music.
 */
#include "ads/remove_ads_popup.h"

#include <string>

#include "ads/ads_controller.h"
#include "analytics/event_controller.h"
#include "data/datacontroller.h"
#include "game/menu_controller.h"
#include "platform/core/engine.h"
#include "platform/services/device.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

// The reference set on the popup wins over the shared instance; the result can still be null, so
// callers check it.
Datacontroller* data(const PopUpProperties& popUp) {
    return popUp.dataController ? popUp.dataController.get() : Datacontroller::instance;
}

}  // namespace

void RemoveAdsPopUp::describe(ComponentFields& f) {
    PopUpProperties::describe(f);
    f.field("countNumberRemoveAdsText", &RemoveAdsPopUp::countNumberRemoveAdsText)
        .field("processImg", &RemoveAdsPopUp::processImg)
        .method("BtnRemoveAds", &RemoveAdsPopUp::BtnRemoveAds)
        .method("Reward", &RemoveAdsPopUp::Reward);
}

void RemoveAdsPopUp::OpenMe() {
    PopUpProperties::OpenMe();
    Display();
}

void RemoveAdsPopUp::CloseMe() {
    PopUpProperties::CloseMe();
    ClickSound();
}

void RemoveAdsPopUp::Display() {
    Datacontroller* dc = data(*this);
    int count = dc ? dc->saveData.countVideoForRemoveAds : 0;
    if (Text* label = countNumberRemoveAdsText.get())
        label->setText(std::to_string(count) + "/" + std::to_string(kVideosToRemoveAds));
    // The cast keeps the division from truncating: 12 videos fill 12 / 30 = 0.4 of the bar, not 0.
    if (Image* bar = processImg.get()) bar->fillAmount = static_cast<float>(count) / kVideosToRemoveAds;
}

void RemoveAdsPopUp::BtnRemoveAds() {
    if (Device::isNetworkReachable()) {
        if (AdsController* ads = AdsController::instance) {
            // The callback asks this reference again when the reward comes and skips the reward if
            // it holds no popup by then.
            Ref<RemoveAdsPopUp> self(this);
            ads->ShowVideo(
                [self] {
                    if (RemoveAdsPopUp* p = self.get()) p->Reward();
                },
                "video_show_removeads");
        }
    } else if (auto* controller = Engine::current().scene().findComponent<UIProperties>()) {
        controller->ShowWarningInternetPanel();
    }
    ClickSound();
}

void RemoveAdsPopUp::Reward() {
    Datacontroller* dc = data(*this);
    if (!dc) return;
    ++dc->saveData.countVideoForRemoveAds;
    dc->SaveChanges();  // each watched video counts, even if the game dies right after
    Display();
    // A count of 29 stops here with the popup still open; 30 goes on.
    if (dc->saveData.countVideoForRemoveAds < kVideosToRemoveAds) return;
    dc->RemoveAdsFunc();
    EventController::REMOVE_ADS_FUNTION_BY_VIDEOREWARD();
    gameObject()->setActive(false);
    bool inMenu = Engine::current().scene().name() == MenuController::kSceneName;
    if (MusicController* music = musicController ? musicController.get() : MusicController::instance)
        music->PlaySoundBG(true, inMenu ? 0 : 1);
}

}  // namespace ink
