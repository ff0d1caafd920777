// SettingPopUp: the settings pop-up: sound, music and vibration switches and the
// interface language, chosen from a list of flags and applied on confirm.
#pragma once

#include <string>
#include <vector>

#include "ui/ui_properties.h"

namespace ink {

class Image;

class SettingPopUp : public PopUpProperties {
  public:
    Ref<Image> languageImg;
    std::vector<std::string> laguageS;  // flag sprite of each language
    std::vector<std::string> languageName;
    std::vector<Ref<Image>> languageIcon;
    Ref<GameObject> languageSelect;
    Ref<Image> soundImg;
    Ref<Image> musicImg;
    // Without an image of its own the vibration switch would give no sign of its state.
    Ref<Image> vibraImg;
    std::vector<std::string> onAndOff;  // [0] on, [1] off
    int currentLanguage = 0;
    Ref<GameObject> multiLanguagePanel;
    int currentLanguageTemp = 0;

    static void describe(ComponentFields& f);

    void OpenMe() override;
    void CloseMe() override;
    void DisplaySetting();

    void BtnSound();
    void BtnMusic();
    void BtnVibra();
    void BtnShowMultiLanguage();
    void BtnCloseMultiLanguage();
    void ClickLanguage(int index);
    void SelectLanguageBtn();
    void BtnYoutube();

  private:
    void markLanguage(int index);
};

}  // namespace ink
