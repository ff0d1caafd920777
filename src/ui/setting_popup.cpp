/*
 * Runs the settings pop-up: three saved on/off switches and a language picker. Each switch flips
 * its flag in the save data, redraws from that data and, for sound and music, has the
 * MusicController apply it. Picking a language is done in two steps: ClickLanguage only moves the
 * marker and a temporary index, and SelectLanguageBtn puts the choice into force. The language
 * lists run in parallel, so one index must mean the same language in all of them.
 */
#include "ui/setting_popup.h"

#include "data/datacontroller.h"
#include "game/menu_controller.h"
#include "platform/core/log.h"
#include "platform/services/device.h"
#include "platform/services/localization.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

// A missing image or an index past the end keeps the sprite already shown, which lets callers pass
// lists of uneven length.
void showSprite(const Ref<Image>& image, const std::vector<std::string>& sprites, size_t index) {
    if (Image* i = image.get(); i && index < sprites.size()) i->sprite = sprites[index];
}

}  // namespace

void SettingPopUp::describe(ComponentFields& f) {
    PopUpProperties::describe(f);
    f.field("languageImg", &SettingPopUp::languageImg)
        .field("laguageS", &SettingPopUp::laguageS)
        .field("languageName", &SettingPopUp::languageName)
        .field("languageIcon", &SettingPopUp::languageIcon)
        .field("languageSelect", &SettingPopUp::languageSelect)
        .field("soundImg", &SettingPopUp::soundImg)
        .field("musicImg", &SettingPopUp::musicImg)
        .field("vibraImg", &SettingPopUp::vibraImg)
        .field("onAndOff", &SettingPopUp::onAndOff)
        .field("multiLanguagePanel", &SettingPopUp::multiLanguagePanel)
        .method("BtnSound", &SettingPopUp::BtnSound)
        .method("BtnMusic", &SettingPopUp::BtnMusic)
        .method("BtnVibra", &SettingPopUp::BtnVibra)
        .method("BtnShowMultiLanguage", &SettingPopUp::BtnShowMultiLanguage)
        .method("BtnCloseMultiLanguage", &SettingPopUp::BtnCloseMultiLanguage)
        .method("ClickLanguage", &SettingPopUp::ClickLanguage)
        .method("SelectLanguageBtn", &SettingPopUp::SelectLanguageBtn)
        .method("BtnYoutube", &SettingPopUp::BtnYoutube);
}

void SettingPopUp::DisplaySetting() {
    Datacontroller* dc = dataController ? dataController.get() : Datacontroller::instance;
    if (!dc) return;
    const SaveData& s = dc->saveData;
    // The flags are stored as "off", so onAndOff must hold the on sprite at 0 and the off sprite
    // at 1: offsound true picks entry 1.
    showSprite(soundImg, onAndOff, s.offsound ? 1 : 0);
    showSprite(musicImg, onAndOff, s.offmusic ? 1 : 0);
    showSprite(vibraImg, onAndOff, s.offvibra ? 1 : 0);
}

void SettingPopUp::OpenMe() {
    PopUpProperties::OpenMe();
    DisplaySetting();
    // A mismatch is only logged. The loop below still runs, bounded by languageName, and icons
    // without a sprite keep their old look.
    if (laguageS.size() != languageName.size() || languageIcon.size() != languageName.size())
        log::error(name() + ": laguageS, languageName and languageIcon differ in length");
    const std::string& current = localization().currentLanguage();
    for (size_t i = 0; i < languageName.size(); ++i) {
        if (i < languageIcon.size()) showSprite(languageIcon[i], laguageS, i);
        // If no name matches, currentLanguage keeps its earlier value; if a name occurs twice, the
        // later position wins.
        if (languageName[i] == current) currentLanguage = static_cast<int>(i);
    }
    showSprite(languageImg, laguageS, static_cast<size_t>(currentLanguage));
    // The picker may have been left open, so each opening starts with it closed.
    if (multiLanguagePanel) multiLanguagePanel->setActive(false);
}

void SettingPopUp::CloseMe() {
    PopUpProperties::CloseMe();
    ClickSound();
}

namespace {
// A switch is the player's record too: written the moment it flips.
void toggleSetting(bool SaveData::*flag) {
    Datacontroller* dc = Datacontroller::instance;
    if (!dc) return;
    dc->saveData.*flag = !(dc->saveData.*flag);
    dc->SaveChanges();
}
}  // namespace

void SettingPopUp::BtnSound() {
    toggleSetting(&SaveData::offsound);
    DisplaySetting();
    // Comes after the flip because ChangeSettingSound reads the saved flag; called earlier, it
    // would apply the old choice.
    if (MusicController* music = MusicController::instance) music->ChangeSettingSound();
    ClickSound();
}

void SettingPopUp::BtnMusic() {
    toggleSetting(&SaveData::offmusic);
    DisplaySetting();
    if (MusicController* music = MusicController::instance) music->ChangeSettingMusic();
    ClickSound();
}

void SettingPopUp::BtnVibra() {
    toggleSetting(&SaveData::offvibra);
    DisplaySetting();
    ClickSound();
}

// Makes the marker a child of the chosen icon so that it follows the icon's place. An index
// without an icon leaves it where it was.
void SettingPopUp::markLanguage(int index) {
    GameObject* marker = languageSelect.get();
    if (!marker || index < 0 || static_cast<size_t>(index) >= languageIcon.size()) return;
    Image* icon = languageIcon[static_cast<size_t>(index)].get();
    if (!icon) return;
    marker->setParent(icon->gameObject(), false);
    // Zeroed after the parent changes, since the position is relative to the new parent; this puts
    // the marker at the icon's own origin.
    marker->setLocalPosition({0, 0, 0});
    if (auto* r = marker->getComponent<RectTransform>()) r->anchoredPosition = {0, 0};
}

void SettingPopUp::BtnShowMultiLanguage() {
    // Starting from the language in use means that confirming without a pick keeps it, and drops a
    // pick left over from a picker closed unconfirmed.
    currentLanguageTemp = currentLanguage;
    if (multiLanguagePanel) multiLanguagePanel->setActive(true);
    markLanguage(currentLanguageTemp);
    ClickSound();
}

void SettingPopUp::ClickLanguage(int index) {
    currentLanguageTemp = index;
    markLanguage(index);
    ClickSound();
}

void SettingPopUp::SelectLanguageBtn() {
    currentLanguage = currentLanguageTemp;
    ClickSound();
    if (currentLanguage < 0 || static_cast<size_t>(currentLanguage) >= languageName.size()) return;
    const std::string& chosen = languageName[static_cast<size_t>(currentLanguage)];
    // A language without translations is refused here, before the localization and the shown image
    // change.
    if (!localization().isLanguageKnown(chosen)) {
        log::error(name() + ": no translation for the language \"" + chosen + "\"");
        return;
    }
    localization().setCurrentLanguage(chosen);
    showSprite(languageImg, laguageS, static_cast<size_t>(currentLanguage));
    // Called after the switch so the menu's level text is set again under the new language;
    // without a menu there is nothing to refresh.
    if (MenuController* menu = MenuController::instance) menu->SetLevelText();
}

void SettingPopUp::BtnCloseMultiLanguage() {
    if (multiLanguagePanel) multiLanguagePanel->setActive(false);
    ClickSound();
}

void SettingPopUp::BtnYoutube() {
    Device::openUrl("");
    ClickSound();
}

}  // namespace ink
