// Interstitial pacing and the removal of ads: the Datacontroller operations that
// hold the rules of the game's ad economy.
#include <chrono>

#include "ads/ads_controller.h"
#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/menu_controller.h"

namespace ink {

void Datacontroller::ShowInter() {
    const ink::SaveData& save = saveData;
    if (save.removeAds) return;
    bool tutorialsOpen = !save.tut1 || !save.tut2 || !save.tut3;
    if (save.currentLevel >= 0 && save.currentLevel <= 2 && tutorialsOpen) return;
    DataParam::lastShowInter = DataParam::pacingNow();
    double waited =
        std::chrono::duration<double>(DataParam::lastShowInter - DataParam::beginShowInter).count();
    if (waited <= DataParam::timeDelayShowAds) return;
    if (AdsController* ads = AdsController::instance) ads->ShowInter();
    EventController::AF_INTERS_AD_ELIGIBLE();
}

void Datacontroller::RemoveAdsFunc() {
    saveData.removeAds = true;
    SaveChanges();
    // On the menu its own buttons go too; the banner goes everywhere.
    if (MenuController* menu = MenuController::instance)
        menu->DisplayBtnRemoveAds();
    else if (AdsController* ads = AdsController::instance)
        ads->HideBanner();
}

}  // namespace ink
