/*
 * Checks the localization kit against the language files delivered with the game and against small
 * folders written for a single test. A kit takes a data folder, where language.json remembers the
 * chosen language, and a folder with one JSON file per language, known by its stem. Some tests ask
 * a kit of their own through setCurrentLanguage and term; the scene test goes through Localize
 * components, which push text into a FakeText on the same object. The shared localization() and
 * the log capture outlive a test, so a fixture restarts the one and a scoped guard switches off
 * the other.
 */
#include "platform/services/localization.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirPrefix = "inkguard-loc-";

// Being both a Component and a TextTarget, it can sit beside a Localize on a scene object and keep
// the last text pushed to it.
struct FakeText : Component, TextTarget {
    std::string text;
    void setText(const std::string& t) override { text = t; }
};

// Counts lines, not occurrences: a line holding the fragment twice counts once. Tests compare the
// result with exactly 1, so a missing report fails as well as a repeated one.
size_t countLogged(const std::string& fragment) {
    const std::vector<std::string> lines = log::captured();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

// Clears before it starts capturing, so that lines from an earlier test or loop pass cannot be
// counted.
class LogCapture {
  public:
    LogCapture() {
        log::clearCaptured();
        log::setCapture(true);
    }
    ~LogCapture() { log::setCapture(false); }
};

TEST(LocalizationFiles, EveryShippedLanguageHasEveryEnglishTermWithTheSamePlaceholder) {
    std::string dir = Localization::defaultLanguagesDir();
    auto english = readJsonFile(dir + "/English.json");
    ASSERT_TRUE(english && english->is_object());
    for (const char* gameTerm : {"level xx", "iq", "des 1", "des 12", "loading", "no internet"})
        EXPECT_TRUE(english->contains(gameTerm)) << gameTerm;

    // Counts "xx" without overlap by resuming two characters after each hit: "level xx" gives 1,
    // "xxxx" gives 2, "xxx" gives 1.
    auto placeholders = [](const std::string& s) {
        size_t n = 0;
        for (size_t at = s.find("xx"); at != std::string::npos; at = s.find("xx", at + 2)) ++n;
        return n;
    };
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        std::string name = entry.path().stem().string();
        JsonError error;
        auto lang = readJsonFile(entry.path().string(), &error);
        ASSERT_TRUE(lang) << error.message;
        ASSERT_TRUE(lang->is_object()) << name;
        // This loop finds terms a language lacks, the one after it finds terms English lacks;
        // together they make both sets of keys equal.
        for (auto& [term, text] : english->items()) {
            ASSERT_TRUE(lang->contains(term)) << name << " lacks \"" << term << "\"";
            const Json& t = (*lang)[term];
            ASSERT_TRUE(t.is_string()) << name << ": " << term;
            EXPECT_FALSE(t.get<std::string>().empty()) << name << ": " << term;
            EXPECT_EQ(placeholders(t.get<std::string>()), placeholders(text.get<std::string>()))
                << name << ": " << term;
        }
        for (auto& [term, text] : lang->items())
            EXPECT_TRUE(english->contains(term)) << name << " adds " << term;
    }
    // Without this floor a folder holding English alone would pass, since it would only be
    // compared with itself.
    EXPECT_GE(files, 6u);

    TempDir data{kDirPrefix};
    Localization kit(data.str(), dir);
    // Ties the files counted by hand to what the kit loaded from the same folder.
    EXPECT_EQ(kit.languages().size(), files);
    EXPECT_TRUE(kit.isLanguageKnown("English"));
    EXPECT_TRUE(kit.isLanguageKnown("Vietnamese"));
}

// Uses the kit the game uses; puts it back as a run would find it.
class GameLocalization : public ::testing::Test {
  protected:
    // Runs even when an assertion ends the test early, so later tests do not inherit its language
    // or temporary data folder.
    void TearDown() override { localization().start(); }
};

TEST_F(GameLocalization, SwitchingLanguageRetranslatesLiveLabelsHiddenOnesWhenShownAndListeners) {
    TempDir data{kDirPrefix};
    Engine engine;
    localization().start(data.str(), Localization::defaultLanguagesDir());
    // A new data folder remembers no language, so the kit starts in English; the first texts
    // expected below depend on that.
    ASSERT_EQ(localization().currentLanguage(), "English");

    auto* live = engine.scene().createObject("live");
    auto* liveText = live->addComponent<FakeText>();
    live->addComponent<Localize>()->setTerm("play");

    auto* hidden = engine.scene().createObject("hidden");
    hidden->setActive(false);
    auto* hiddenText = hidden->addComponent<FakeText>();
    auto* hiddenLabel = hidden->addComponent<Localize>();
    hiddenLabel->setTerm("des 1");  // written at once even while hidden
    EXPECT_EQ(hiddenText->text, "Protect the inklings from the rocks!");

    // A caller-completed label ("Level 7") survives being hidden and shown again.
    auto* level = engine.scene().createObject("level");
    auto* levelText = level->addComponent<FakeText>();
    level->addComponent<Localize>()->setTerm("level xx");
    levelText->text = "Level 7";
    // Showing a label again in an unchanged language must not write the term anew, or "Level 7"
    // would turn back into the text with "xx".
    level->setActive(false);
    level->setActive(true);
    EXPECT_EQ(levelText->text, "Level 7");

    int heard = 0;
    auto subscription = localization().onLanguageChanged([&] { ++heard; });

    ASSERT_TRUE(localization().setCurrentLanguage("French"));
    EXPECT_EQ(liveText->text, "Jouer");
    // A language change does write the term anew: the caller's 7 is gone and the bare placeholder
    // is back, so the caller has to complete the label again.
    EXPECT_EQ(levelText->text, "Niveau xx");
    EXPECT_EQ(hiddenText->text, "Protect the inklings from the rocks!");
    EXPECT_EQ(heard, 1);

    // The French text missed while hidden is fetched on activation, with no further language
    // change.
    hidden->setActive(true);
    EXPECT_EQ(hiddenText->text, "Protège les inklings des rochers\u00a0!");

    // With the subscription dropped and one label destroyed, the next switch must leave the count
    // at 1 and still reach the label that is now shown.
    subscription.reset();
    engine.scene().destroyImmediate(live);
    ASSERT_TRUE(localization().setCurrentLanguage("Russian"));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(hiddenText->text, "Защити инклингов от камней!");
}

TEST(Localization, LanguageIsRememberedAcrossKitInstancesOnTheSameDataFolder) {
    TempDir data{kDirPrefix};
    {
        Localization first(data.str());
        ASSERT_TRUE(first.setCurrentLanguage("Vietnamese"));
    }
    // The first kit is gone by now, so Vietnamese can only come from the data folder.
    Localization second(data.str());
    EXPECT_EQ(second.currentLanguage(), "Vietnamese");
    EXPECT_EQ(second.term("replay"), "Chơi lại");
}

TEST(Localization, UnknownLanguagesAreRefusedAndAStoredOneFallsBackToEnglish) {
    TempDir data{kDirPrefix};
    Localization kit(data.str());
    // German rather than the default English, so that a refusal which fell back to English would
    // show.
    ASSERT_TRUE(kit.setCurrentLanguage("German"));
    EXPECT_FALSE(kit.setCurrentLanguage("Klingon"));
    EXPECT_FALSE(kit.isLanguageKnown("Klingon"));
    EXPECT_EQ(kit.currentLanguage(), "German");
    // A new kit on the same folder shows that the refused name was not stored either.
    EXPECT_EQ(Localization(data.str()).currentLanguage(), "German");

    struct Case {
        const char* stored;
        const char* logged;
    };
    const Case cases[] = {
        {R"({"language": "Klingon"})", "\"Klingon\" has no file"},
        {R"({"language": 3})", "expected {\"language\": NAME}"},
        {"{not json", "JSON syntax error"},
    };
    for (const Case& c : cases) {
        // Starts before the kit is built, because the stored language is read, and its problem
        // logged, during construction.
        LogCapture capture;
        data.write("language.json", c.stored);
        Localization restarted(data.str());
        EXPECT_EQ(restarted.currentLanguage(), "English") << c.stored;
        EXPECT_EQ(restarted.term("next"), "Next") << c.stored;
        EXPECT_EQ(countLogged(c.logged), 1u) << c.stored;
    }
}

TEST(Localization, MissingTermFallsBackToEnglishThenToItselfAndIsReportedOnce) {
    TempDir data{kDirPrefix}, langs{kDirPrefix};
    // Each term takes another path: "both" is found in French, "only english" falls back to
    // English, and "broken" has a number in French and nothing in English, so it ends as its own
    // name.
    langs.write("English.json", R"({"only english": "Hello", "both": "Both"})");
    langs.write("French.json", R"({"both": "Les deux", "broken": 7})");
    LogCapture capture;
    Localization kit(data.str(), langs.str());
    EXPECT_EQ(countLogged("\"broken\" is an integer"), 1u);
    ASSERT_TRUE(kit.setCurrentLanguage("French"));

    EXPECT_EQ(kit.term("both"), "Les deux");
    EXPECT_EQ(kit.term("only english"), "Hello");
    EXPECT_EQ(kit.term("nowhere"), "nowhere");
    // Asked a second time so that the count of 1 below proves the report is not repeated.
    EXPECT_EQ(kit.term("nowhere"), "nowhere");
    EXPECT_EQ(kit.term("broken"), "broken");
    EXPECT_EQ(countLogged("no term \"nowhere\" in French"), 1u);
    EXPECT_EQ(countLogged("no term \"only english\" in French"), 1u);
}

}  // namespace
}  // namespace ink
