// RemoveAdsPopUp: the offer to remove ads for good by watching thirty rewarded
// videos, with the progress stored in the player's record.
#pragma once

#include "platform/core/object.h"
#include "ui/ui_properties.h"

namespace ink {

class Image;
class Text;

class RemoveAdsPopUp : public PopUpProperties {
  public:
    static constexpr int kVideosToRemoveAds = 30;
    Ref<Text> countNumberRemoveAdsText;
    Ref<Image> processImg;

    static void describe(ComponentFields& f);
    void OpenMe() override;
    void CloseMe() override;
    void Display();
    void BtnRemoveAds();
    void Reward();
};

}  // namespace ink
