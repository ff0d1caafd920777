// RatingManager: the one-time rating pop-up; five stars open the store page.
#pragma once

#include <vector>

#include "ui/ui_properties.h"

namespace ink {

class RatingManager : public PopUpProperties {
public:
    std::vector<Ref<GameObject>> lstStar;
    int starSlect = 0;

    static void describe(ComponentFields& f);
    void DisplayStar();
    void BtnSlectStar(int type);
    void BtnConfirmRate();
};

}  // namespace ink
