#include "ui/rating_manager.h"

#include "platform/device.h"
#include "platform/settings.h"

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

void RatingManager::BtnSlectStar(int type) {
    starSlect = type;
    DisplayStar();
}

void RatingManager::BtnConfirmRate() {
    if (starSlect == 5) {
        std::string store = kDefaultStoreAddress;
        Settings::apply(kStoreAddressSetting, store);
        Device::openUrl(store + "/store/apps/details?id=" + Device::packageId());
    }
    CloseMe();
}

}  // namespace ink
