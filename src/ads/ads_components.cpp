/*
 * Registers the three ad components with the component registry under fixed string names, one per
 * class, when registerAdsComponents() is called.
 */
#include "ads/ads_controller.h"
#include "ads/app_open_ads.h"
#include "ads/remove_ads_popup.h"
#include "game/game_components.h"

namespace ink {

void registerAdsComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<AdsController>("AdsController");
    r.add<AppOpenAdLauncher>("AppOpenAdLauncher");
    r.add<RemoveAdsPopUp>("RemoveAdsPopUp");
}

}  // namespace ink
