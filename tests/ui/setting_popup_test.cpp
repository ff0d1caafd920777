/*
 * Presses the buttons of the settings pop-up in a running menu and checks what they change: save
 * data, images, audio sources, the language and the labels on screen. The fixture starts the menu
 * and opens the pop-up, and its tests work on that open panel. Choosing a language takes two
 * steps: pressing an entry in the list moves a marker, and Confirm applies it. The language lives
 * in a shared object that outlasts a test, so it is put back to the default afterwards. The final
 * test needs no menu and reads the translations directly.
 */
#include "ui/setting_popup.h"

#include "../game/menu_fixture.h"
#include "platform/audio/audio.h"
#include "platform/services/localization.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/music_controller.h"

namespace ink {
namespace {

class SettingsTest : public gametest::MenuTest {
  protected:
    void SetUp() override {
        // The language is remembered in the data folder, which is fresh for every test.
        localization().start();
        // Set before the menu starts; these six levels are the 6 in the "Level 1/6" label checked
        // below.
        useCatalogue({1, 2, 3, 4, 5, 6});
        ASSERT_TRUE(startMenu());
        press(sceneObject("Canvas/MenuPanel/TopBar/Settings"));
        // Read after the press that opens the panel. If this or an earlier ASSERT fails,
        // googletest skips the test body, so tests can use the pointer unchecked.
        settings = menu().settingPanel.get();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override { localization().setCurrentLanguage(Localization::kDefaultLanguage); }

    // Paths start at the pop-up's own root, while those given to sceneObject start at the scene.
    GameObject* control(const std::string& path) { return settings->gameObject()->find(path); }
    std::string shownFlag() const { return settings->languageImg->sprite; }

    SettingPopUp* settings = nullptr;
};

TEST_F(SettingsTest, EachSwitchFlipsItsFlagShowsItAndReachesTheAudio) {
    MusicController& music = *MusicController::instance;
    // Pointers to members let one loop drive all the switches: flag picks the bool in the save
    // data and image picks the picture on the panel. Vibration has no audio source, so only its
    // flag and picture are checked.
    struct Case {
        const char* name;
        bool SaveData::*flag;
        Ref<Image> SettingPopUp::*image;
        std::vector<AudioSource*> sources;
    };
    const Case cases[] = {
        {"Sound",
         &SaveData::offsound,
         &SettingPopUp::soundImg,
         {music.soundOther.get(), music.soundBtnClick.get(), music.soundDraw.get()}},
        {"Music", &SaveData::offmusic, &SettingPopUp::musicImg, {music.music.get()}},
        {"Vibration", &SaveData::offvibra, &SettingPopUp::vibraImg, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The saved flags mean "off" and start false, so the first press must set the flag and the
        // second must clear it.
        for (bool off : {true, false}) {
            press(control("Panel/Body/" + std::string(c.name)));
            EXPECT_EQ(save().*c.flag, off);
            // Index 0 holds the picture for on and index 1 the one for off.
            EXPECT_EQ((settings->*c.image)->sprite, settings->onAndOff[off ? 1 : 0]);
            for (AudioSource* source : c.sources) {
                ASSERT_NE(source, nullptr);
                EXPECT_EQ(source->mute(), off);
            }
        }
    }
}

TEST_F(SettingsTest, AMarkedLanguageIsOnlyAppliedWhenConfirmed) {
    const std::string englishFlag = shownFlag();
    press(control("Panel/Body/Language"));
    ASSERT_TRUE(settings->multiLanguagePanel->activeSelf());
    press(control("Panel/LanguagePanel/List/French"));
    // The marker is made a child of the chosen language's icon, so its parent tells which entry is
    // marked; French is entry 1.
    EXPECT_EQ(settings->languageSelect->parent(), settings->languageIcon[1]->gameObject())
        << "the marker moves";
    // Leaving with Back must drop the choice: neither the language nor the flag shown on the panel
    // may follow the marker.
    press(control("Panel/LanguagePanel/Back"));
    EXPECT_EQ(localization().currentLanguage(), "English");
    EXPECT_EQ(shownFlag(), englishFlag);

    // Reopened, the list marks the language in use again.
    press(control("Panel/Body/Language"));
    // The pending choice was 1 when the list closed, so 0 shows that reopening resets it from the
    // language in use.
    EXPECT_EQ(settings->currentLanguageTemp, 0);
    EXPECT_EQ(settings->languageSelect->parent(), settings->languageIcon[0]->gameObject());
}

TEST_F(SettingsTest, AConfirmedLanguageRetranslatesEveryLabelNumbersIncluded) {
    auto label = [&](const std::string& path) { return sceneObject(path)->getComponent<Text>()->text; };
    // The English texts are checked first, so that the French ones below prove a change. The
    // lambda looks the label up at each call and so reads its current text.
    ASSERT_EQ(label("Canvas/MenuPanel/Center/Level"), "Level 1/6");
    ASSERT_EQ(label("Canvas/MenuPanel/Center/Play/Label"), "Play");
    press(control("Panel/Body/Language"));
    press(control("Panel/LanguagePanel/List/French"));
    press(control("Panel/LanguagePanel/Confirm"));
    EXPECT_EQ(localization().currentLanguage(), "French");
    EXPECT_EQ(shownFlag(), settings->laguageS[1]);
    EXPECT_TRUE(settings->multiLanguagePanel->activeSelf()) << "the list stays open";
    EXPECT_EQ(label("Canvas/MenuPanel/Center/Level"), "Niveau 1/6");
    EXPECT_EQ(label("Canvas/MenuPanel/Center/Play/Label"), "Jouer");
    // The open pop-up must be retranslated too, not just the menu behind it.
    EXPECT_EQ(label("Canvas/SettingPopUp_0/Panel/Title"), localization().termIn("French", "settings"));
}

TEST_F(SettingsTest, ALanguageWithoutTranslationsChangesNothing) {
    // Entry 3 is the Indonesian button's. Renaming it before the press makes Confirm ask for a
    // language that has no translations.
    settings->languageName[3] = "Klingon";
    const std::string flag = shownFlag();
    press(control("Panel/Body/Language"));
    press(control("Panel/LanguagePanel/List/Indonesian"));
    press(control("Panel/LanguagePanel/Confirm"));
    EXPECT_EQ(localization().currentLanguage(), "English");
    EXPECT_EQ(shownFlag(), flag);
    // The pop-up's own index does move to the confirmed entry, so after a refusal it differs from
    // the language in use.
    EXPECT_EQ(settings->currentLanguage, 3);
}

TEST(ShippedLanguages, EveryLanguageTranslatesEveryTermOfTheDefaultOne) {
    Localization& kit = localization();
    ASSERT_EQ(kit.languages().size(), 8u);
    for (const std::string& language : kit.languages()) {
        SCOPED_TRACE(language);
        for (const char* term :
             {"play", "levels", "settings", "remove ads", "more games", "select level", "sound", "music",
              "vibration", "language", "confirm", "loading", "quit title", "quit", "stay"})
            EXPECT_NE(kit.termIn(language, term), term) << term;
    }
}

}  // namespace
}  // namespace ink
