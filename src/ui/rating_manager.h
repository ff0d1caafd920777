// RatingManager: the one-time rating pop-up; five stars open the store page.
#pragma once

#include <vector>

#include "ui/ui_properties.h"

namespace ink {

class RatingManager : public PopUpProperties {
  public:
    std::vector<Ref<GameObject>> lstStar;
    int starSlect = 0;

    // The store's host; the app's page is this + "/store/apps/details?id=" + package id.
    static constexpr const char* kStoreAddressSetting = "RatingManager.storeAddress";
    static constexpr const char* kDefaultStoreAddress = "https://play.google.com";
    // Played on a star's image when it lights, if it has a clip animator with it.
    static constexpr const char* kStarAnimation = "StarOn";

    static void describe(ComponentFields& f);
    void DisplayStar();
    void BtnSlectStar(int type);
    void BtnConfirmRate();
};

}  // namespace ink
