/*
 * Checks which events the event controller sends and how it applies the remote configuration. The
 * event tests call the static senders and compare the journal, a file in a folder of each test's
 * own, line by line. The configuration tests run a real controller in a short-lived engine, follow
 * its fetch through the captured log and then read the resulting values from DataParam. Much of
 * this state is static, so each test resets it before and after.
 */
#include "analytics/event_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "data/data_param.h"
#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/platform_components.h"
#include "platform/services/analytics_kit.h"
#include "platform/services/attribution_kit.h"
#include "platform/services/data_folder.h"
#include "platform/services/remote_config_kit.h"
#include "platform/services/settings.h"
#include "support/local_http_server.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// Both kits write into a fresh data folder; the remote configuration starts from nothing there.
class AnalyticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerPlatformComponents();
        registerGameComponents();
        // Named after the running test, so that tests do not share a folder.
        dir = fs::temp_directory_path() /
              ("inkguard-events-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run may have left, which would otherwise be read as this test's
        // events.
        fs::remove_all(dir);
        fs::create_directories(dir);
        setDataFolder(dir.string());
        analyticsKit().openJournal(dir.string());
        attributionKit().openJournal(dir.string());
        remoteConfig().start(dir.string());
        remoteConfig().setFetchAddress("");
        Settings::clear();
        DataParam::ResetForNewRun();
        // The result of the kit check is kept in statics; without this a test would start with the
        // readiness the previous one reached.
        EventController::ForgetKitCheck();
        EventController::nameTempParam.clear();
        log::setEnabled(true);
        log::clearCaptured();
        // The configuration tests learn from the log how far the fetch has come, so logging must
        // be on and captured.
        log::setCapture(true);
    }
    void TearDown() override {
        log::setCapture(false);
        log::setEnabled(false);
        EventController::ForgetKitCheck();
        Settings::clear();
        DataParam::ResetForNewRun();
        // The kits are moved back to the default folder first, so that they no longer use the
        // test's folder when it is deleted.
        analyticsKit().openJournal(defaultDataDir());
        attributionKit().openJournal(defaultDataDir());
        remoteConfig().start(defaultDataDir());
        setDataFolder(defaultDataDir());
        fs::remove_all(dir);
    }

    // Reads the file anew on each call, so it sees only what has already been written out. A
    // missing file gives an empty list.
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        std::ifstream in(dir / AnalyticsKit::kJournalFile);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // True if any captured line contains the fragment, wherever it stands in the line.
    bool logged(const std::string& fragment) const {
        for (const std::string& l : log::captured())
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
};

// Builds an expected analytics event. With no parameter name the list stays empty, as for the
// "ab_" events, which carry their number in the name.
KitEvent analytics(std::string name, std::string param = {}, std::string value = {}) {
    EventParams params;
    if (!param.empty()) params.emplace_back(std::move(param), std::move(value));
    return {"analytics", std::move(name), std::move(params)};
}
// Attribution events carry one parameter, named like the event itself and with an empty value.
KitEvent attribution(const std::string& name) {
    return {"attribution", name, {{name, ""}}};
}

TEST_F(AnalyticsTest, EveryEventSendsItsExactNameAndParameter) {
    using E = EventController;
    struct Case {
        const char* call;
        std::function<void()> send;
        std::vector<KitEvent> expected;
    };
    // Level numbers are filled to three digits, so 9 becomes "play_level_009" and 130 stays
    // "hint_level_130". An empty list means the call must send nothing, as with AB_PLAY 26 next to
    // AB_PLAY 50. Button names go between a fixed prefix and suffix unchanged, which is why
    // "main_removeads_click" comes out as "main_main_removeads_click_click".
    const std::vector<Case> cases = {
        {"PLAY 9",
         [] { E::PLAY_LEVEL_EVENT(9); },
         {analytics("ver9.9_play_level_event", "play_level_para", "play_level_009")}},
        {"PLAY 25",
         [] { E::PLAY_LEVEL_EVENT(25); },
         {analytics("ver9.9_play_level_event", "play_level_para", "play_level_025"),
          analytics("ab_play_level_025")}},
        {"PLAY 100",
         [] { E::PLAY_LEVEL_EVENT(100); },
         {analytics("ver9.9_play_level_event", "play_level_para", "play_level_100"),
          analytics("ab_play_level_100")}},
        {"WIN 10",
         [] { E::WIN_LEVEL_EVENT(10); },
         {analytics("ver9.9_win_level_event", "win_level_para", "win_level_010"),
          attribution("af_level_achieved")}},
        {"LOSE 99",
         [] { E::LOSE_LEVEL_EVENT(99); },
         {analytics("ver9.9_lose_level_event", "lose_level_para", "lose_level_099")}},
        {"SKIP 7",
         [] { E::SKIP_LEVEL_NAME(7); },
         {analytics("skip_level_name", "skip_level_para", "skip_level_007")}},
        {"HINT 130",
         [] { E::HINT_LEVEL_NAME(130); },
         {analytics("hint_level_name", "hint_level_para", "hint_level_130")}},
        // Sampled right after a three-digit level: the fill is its own, not the last event's.
        {"AB_PLAY 50", [] { E::AB_PLAY_LEVEL(50); }, {analytics("ab_play_level_050")}},
        {"AB_PLAY 26", [] { E::AB_PLAY_LEVEL(26); }, {}},
        {"VIDEO",
         [] { E::SUM_VIDEO_SHOW_NAME("video_help"); },
         {analytics("ver9.9_video_show_all_game", "video_show_all_game_para", "video_showed_video_help")}},
        {"INTER",
         [] { E::SUM_INTER_ALL_GAME(); },
         {analytics("ver9.9_inter_show_all_game", "inter_show_all_game_para", "inter_show_all_game_value")}},
        {"REMOVE_ADS",
         [] { E::REMOVE_ADS_FUNTION_BY_VIDEOREWARD(); },
         {analytics("remove_ads_funtion", "remove_ads_para", "remove_ads_done")}},
        {"FLOW",
         [] { E::FLOW_FIRST_OPEN("play_level_001"); },
         {analytics("flow_first_open", "flow_first_open_para", "flow_play_level_001")}},
        {"GAMEPLAY",
         [] { E::FOLLOW_BUTTON_GAMEPLAY("replay"); },
         {analytics("game_play", "game_play_para", "replaylevel_click")}},
        {"MAIN",
         [] { E::FOLLOW_BUTTON_MAIN("main_removeads_click"); },
         {analytics("main_click", "main_para", "main_main_removeads_click_click")}},
        {"MORE", [] { E::MORE_GAME(); }, {analytics("more_game", "more_game_para", "more_game_click")}},
        {"AB_HINT 20", [] { E::AB_HINT(20); }, {analytics("ab_hint_20")}},
        {"AB_HINT 15", [] { E::AB_HINT(15); }, {}},
        {"AB_INTER 15", [] { E::AB_INTER(15); }, {analytics("ab_inter_show_15")}},
        {"AB_INTER 10", [] { E::AB_INTER(10); }, {}},
        {"AB_VIDEO 30", [] { E::AB_VIDEO(30); }, {analytics("ab_video_show_30")}},
        {"AB_VIDEO 15", [] { E::AB_VIDEO(15); }, {}},
        {"AF inters eligible", [] { E::AF_INTERS_AD_ELIGIBLE(); }, {attribution("af_inters_ad_eligible")}},
        {"AF inters called", [] { E::AF_INTERS_API_CALLED(); }, {attribution("af_inters_api_called")}},
        {"AF inters displayed", [] { E::AF_INTERS_DISPLAYED(); }, {attribution("af_inters_displayed")}},
        {"AF video eligible", [] { E::AF_VIDEO_AD_ELIGIBLE(); }, {attribution("af_rewarded_ad_eligible")}},
        {"AF video called", [] { E::AF_VIDEO_API_CALLED(); }, {attribution("af_rewarded_api_called")}},
        {"AF video displayed", [] { E::AF_VIDEO_DISPLAYED(); }, {attribution("af_rewarded_ad_displayed")}},
        {"INTER_QUORVALE 10", [] { E::SHOW_INTER_QUORVALE(10); }, {attribution("inter_show_10")}},
        {"VIDEO_QUORVALE 2", [] { E::SHOW_VIDEO_QUORVALE(2); }, {attribution("video_show_2")}},
    };

    // The prefix of the versioned events comes from here, so the expected names do not depend on
    // the build.
    DataParam::createLevel.version = "ver9.9";
    // No controller runs in this test, so readiness is set by hand; without it the analytics
    // events would be held back.
    EventController::morvantaInitDone = true;
    std::vector<std::string> expectedLines;
    // The journal grows from case to case and is compared whole each time. A line too many
    // therefore shows up at the call that wrote it.
    for (const Case& c : cases) {
        c.send();
        for (const KitEvent& e : c.expected) expectedLines.push_back(eventJournalLine(e));
        const std::vector<std::string> lines = journal();
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(lines.size(), expectedLines.size()) << c.call;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expectedLines[i]) << c.call;
    }
}

// Of the four calls, PLAY_LEVEL_EVENT and AB_HINT concern analytics alone and leave no line.
// WIN_LEVEL_EVENT goes to both kits and leaves just its attribution half.
TEST_F(AnalyticsTest, BeforeTheKitIsReadyOnlyAttributionEventsGoOut) {
    DataParam::createLevel.version = "ver9.9";
    EventController::PLAY_LEVEL_EVENT(5);
    EventController::WIN_LEVEL_EVENT(5);
    EventController::AB_HINT(5);
    EventController::SHOW_INTER_QUORVALE(5);
    const std::vector<std::string> expected = {eventJournalLine(attribution("af_level_achieved")),
                                               eventJournalLine(attribution("inter_show_5"))};
    EXPECT_EQ(journal(), expected);
}

// Runs the controller through its start and one fetch. The engine lasts for one startController
// call, so two calls in a test act like two runs of the game that share stored and static state.
class RemoteConfigTest : public AnalyticsTest {
  protected:
    // Starts a controller with these defaults and runs frames until its fetch has been read.
    void startController(std::vector<RemoteDefaultInfo> defaults) {
        // Lines from an earlier start would make fetchRead true before this one has done anything.
        log::clearCaptured();
        Engine engine;
        auto* controller = engine.scene().createObject("EventController")->addComponent<EventController>();
        // The defaults are in place before the first frame, in which the controller begins its
        // work.
        controller->remoteDefault = std::move(defaults);
        // Only guards against a hang; the fetch is local.
        for (int i = 0; i < 2000 && !fetchRead(); ++i) {
            engine.frame(1.0f / 60);
            // The fetch goes on outside the frames, so each pass gives it a little real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Any way of finishing counts, including an unusable kit and a missing default entry; the
    // tests then check which one it was.
    bool fetchRead() const {
        return logged("======= fetch complete") || logged("======= fetch fault") ||
               logged("======= fetch cancel") || logged("Could not resolve") ||
               logged("remoteDefault has no entry");
    }
    static std::vector<RemoteDefaultInfo> defaults(const std::string& delay, const std::string& warning) {
        return {{"interstitial_delay", delay}, {"warning_internet", warning}, {"unused", "x"}};
    }
};

TEST_F(RemoteConfigTest, DelayAndWarningSwitchAreConvertedAndBadDelaysKeepThePreviousValues) {
    struct Case {
        const char* delay;
        const char* warning;
        float expectedDelay;
        bool expectedWarning;
    };
    // Each case starts from the previous case's results, so kept values are visible.
    const Case cases[] = {
        {"45", "0", 45, false},    {"12.5", "1", 12.5f, true}, {"20", "0", 20, false},
        {"20", "false", 20, true}, {"20", "0", 20, false},     {"20", "", 20, true},
        {"abc", "0", 20, true},    {"", "0", 20, true},        {"1e999", "0", 20, true},
        {" 7", "0", 20, true},     {"7", "00", 7, true},
    };
    Settings::set(EventController::kRemoteConfigUrlSetting, "");  // no server: the fetch faults
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delay) + " / " + c.warning);
        startController(defaults(c.delay, c.warning));
        // If the fetch had not been read, the values below would still be those of the previous
        // case.
        ASSERT_TRUE(fetchRead());
        EXPECT_TRUE(EventController::morvantaInitDone);
        EXPECT_FLOAT_EQ(DataParam::timeDelayShowAds, c.expectedDelay);
        EXPECT_EQ(DataParam::warningInternetRunTime, c.expectedWarning);
    }
}

TEST_F(RemoteConfigTest, ValuesActivatedInAnEarlierRunApplyWhenTheServerLaterFails) {
    LocalHttpServer server("/config");
    server.serve(R"({"interstitial_delay": "12.5", "warning_internet": "1"})");
    Settings::set(EventController::kRemoteConfigUrlSetting, server.url());
    // The defaults differ from the server's values in both entries, so the results show where they
    // came from.
    startController(defaults("30", "0"));
    ASSERT_TRUE(logged("======= fetch success:"));
    // Activation is started, not awaited; the next run reads what it made active.
    for (int i = 0; i < 2000 && remoteConfig().value("interstitial_delay").source != ValueSource::Remote; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    // The second run gets an error. It must use the values made active in the first one; had it
    // taken its defaults, the delay would be 30 and the warning off.
    server.serve("oops", 500);
    startController(defaults("30", "0"));
    EXPECT_TRUE(logged("======= fetch fault"));
    EXPECT_FLOAT_EQ(DataParam::timeDelayShowAds, 12.5f);
    EXPECT_TRUE(DataParam::warningInternetRunTime);
}

TEST_F(RemoteConfigTest, UnusableKitOrMissingEntriesLeaveTheBuiltInValues) {
    Settings::set(EventController::kDependencyStatusSetting, "UnavailableDisabled");
    // Both values differ from the built-in 30 and false, so applying them by mistake would be
    // noticed.
    startController(defaults("45", "1"));
    EXPECT_TRUE(logged("Could not resolve all Morvanta dependencies: UnavailableDisabled"));
    EXPECT_FALSE(EventController::morvantaInitDone);
    EXPECT_FLOAT_EQ(DataParam::timeDelayShowAds, 30);
    EXPECT_FALSE(DataParam::warningInternetRunTime);

    // One entry only: the delay is copied, the missing switch keeps its value.
    Settings::clear();
    EventController::ForgetKitCheck();  // a new run, whose kit is usable
    // Set to true by hand, because a switch left at false could not be told from one that was
    // reset.
    DataParam::warningInternetRunTime = true;
    // The list ends after the delay. The 8 must still be applied, though there is no second entry
    // to read.
    startController({{"interstitial_delay", "8"}});
    EXPECT_TRUE(EventController::morvantaInitDone);
    EXPECT_FLOAT_EQ(DataParam::timeDelayShowAds, 8);
    EXPECT_TRUE(DataParam::warningInternetRunTime);
}

// The kit answers on its own thread, when it likes: no frame waits for it, and the
// controller carries on in the first frame after the answer.
TEST_F(RemoteConfigTest, ASlowKitHoldsNoFrameAndEventsFlowOnceItAnswers) {
    constexpr float kKitDelay = 1.5f;
    Settings::set(EventController::kDependencyDelaySetting, kKitDelay);
    Engine engine;
    engine.scene().createObject("EventController")->addComponent<EventController>()->remoteDefault =
        defaults("30", "0");
    // Timed from before the first frame. A frame that waited for the kit would take at least the
    // full 1.5 seconds.
    const auto asked = std::chrono::steady_clock::now();
    engine.frame(1.0f / 60);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), kKitDelay)
        << "the first frame waited for the kit";
    EXPECT_FALSE(EventController::morvantaInitDone);
    // Sent while the kit has not answered, so the journal must stay empty.
    EventController::PLAY_LEVEL_EVENT(5);
    EXPECT_TRUE(journal().empty()) << "nothing goes out before the kit is ready";

    // Waits without running a frame. The kit's answer arrives, but the controller gets no chance
    // to act on it, which keeps the two steps apart for the checks below.
    for (int i = 0; i < 1000 && !EventController::KitAnswered(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(EventController::KitAnswered());
    EXPECT_FALSE(EventController::morvantaInitDone) << "set on the main thread, in a frame";
    // A single frame after the answer must be enough.
    engine.frame(1.0f / 60);
    EXPECT_TRUE(EventController::morvantaInitDone);
}

// Fetched values become the active ones in the run that fetched them.
TEST_F(RemoteConfigTest, ASuccessfulFetchAppliesItsValuesInTheSameRun) {
    LocalHttpServer server("/config");
    // The keys differ from those in defaults(): the delay is the first entry of the list and the
    // switch the second, whatever they are called.
    server.serve(R"({"time_delay_show_ads": "12.5", "warning_internet_runtime": "1"})");
    Settings::set(EventController::kRemoteConfigUrlSetting, server.url());
    startController({{"time_delay_show_ads", "30"}, {"warning_internet_runtime", "0"}});
    // The value in the log line tells the fetched 12.5 from the default 30 already at the moment
    // of success, before the final result is checked.
    ASSERT_TRUE(logged("======= fetch success:12.5")) << "the fetched delay, not the default";
    EXPECT_TRUE(logged("======= fetch complete:12.5"));
    EXPECT_FLOAT_EQ(DataParam::timeDelayShowAds, 12.5f);
    EXPECT_TRUE(DataParam::warningInternetRunTime);
}

}  // namespace
}  // namespace ink
