// The ad controller, interstitial pacing, the remove-ads offer and app-open ads,
// played in the gameplay scene on the local ad kits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../game/gameplay_fixture.h"
#include "ads/ads_controller.h"
#include "ads/app_open_ads.h"
#include "ads/remove_ads_popup.h"
#include "game/loading_panel.h"
#include "platform/render/renderer.h"
#include "platform/services/ad_kit.h"
#include "platform/ui/ad_screen.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace ink {
namespace {

// Plays level 3 on local ad kits with short times, and gives the tests shortcuts to the
// controller, the kit and the recorded events. installKits is virtual so that a derived fixture
// can put in a further kit before the level starts.
class AdsTest : public gametest::GameplayTest {
  protected:
    // Ads that load in a tenth of a second; videos of one second that the player
    // watches to the end unless `closeEarly`.
    void startWithAds(bool closeEarly = false, bool failDisplay = false) {
        AdKitBehaviour b;
        b.loadSeconds = 0.1;
        b.videoSeconds = 1;
        b.videoSkipAfter = 0.3;
        b.interstitialSeconds = 1;
        b.interstitialSkipAfter = 0.3;
        b.autoClose = true;
        b.closeEarly = closeEarly;
        b.failDisplay = failDisplay;
        // The kits and the reachability override go in before the level starts, so that the first
        // ad requests already meet them.
        installKits(b);
        Device::setReachabilityOverride(true);
        ASSERT_TRUE(startLevel(3));
        ASSERT_TRUE(runUntilPlay());
        // A test may show a video at once, so the first one must be loaded before it begins.
        ASSERT_TRUE(
            runUntil([] { return AdMediationKit::instance().isRewardedVideoReady("inkguard-rewarded"); }, 2));
        // Drops the events of starting the level; what the tests count is only what they cause
        // themselves.
        events.events.clear();
    }
    // The override is global to the process. Clearing it in the destructor works even when an
    // assertion ended the test early.
    ~AdsTest() override { Device::setReachabilityOverride(std::nullopt); }
    virtual void installKits(const AdKitBehaviour& b) { useAdKit(b); }
    // A one-second interstitial that may close after half a second, left to the player to close.
    void showInterstitialThePlayerCloses() {
        // autoClose and closeEarly keep their defaults here; the tests that use this helper rely
        // on the ad staying up until they close it.
        AdKitBehaviour b;
        b.loadSeconds = 0.1;
        b.interstitialSeconds = 1;
        b.interstitialSkipAfter = 0.5;
        useAdKit(b);
        ASSERT_TRUE(startLevel(3));
        ASSERT_TRUE(runUntilPlay());
        ASSERT_TRUE(runUntil([this] { return kit().isInterstitialReady(ads().interId); }, 2));
        ads().ShowInter();
        frame();
    }

    AdsController& ads() { return *AdsController::instance; }
    AdMediationKit& kit() { return AdMediationKit::instance(); }
    float timeScale() { return engine().time.timeScale; }
    // Frames until the ad on screen has gone and the reward hand-off is over.
    void untilAdsDone() {
        // The ad being gone is not enough: game time must run again too. The limit turns an ad
        // that never closes into a failure instead of a hang.
        ASSERT_TRUE(runUntil([this] { return !kit().shown() && timeScale() == 1; }, 5));
        runSeconds(0.2);
    }
    // Event names of both kits in order, keeping those that concern ads.
    std::vector<std::string> adEvents() const {
        std::vector<std::string> out;
        for (const auto& e : events.events) {
            const std::string& n = e.event;
            // Matching by part of the name also catches events with a version prefix, such as
            // "ver9.9_video_show_all_game".
            bool ad = n.find("video") != std::string::npos || n.find("rewarded") != std::string::npos ||
                      n.find("inter") != std::string::npos || n.find("hint_level") != std::string::npos ||
                      n.find("skip_level") != std::string::npos;
            // Button clicks are left out even when their name contains one of the words above.
            if (ad && n.find("level_click") == std::string::npos) out.push_back(n);
        }
        return out;
    }
    size_t count(const std::string& name) const { return eventsNamed(name).size(); }
};

// One way a rewarded video can end, with the hints it should grant and the ad events it should
// send, in order.
struct RewardFlow {
    const char* name;
    bool closeEarly, failDisplay;
    int hintsGranted;
    std::vector<std::string> events;  // "%v" stands for the build's version prefix
};

// Runs the ad fixture once for each RewardFlow in the table below.
class RewardFlowTest : public AdsTest, public ::testing::WithParamInterface<RewardFlow> {};

// What a rewarded video does, from the press of hint to the next loaded video.
TEST_P(RewardFlowTest, GrantsOnlyAWatchedVideoAndRestoresTime) {
    const RewardFlow& c = GetParam();
    startWithAds(c.closeEarly, c.failDisplay);
    game().BtnHint();
    // No frame has run since the press, so time must be stopped by the call itself, even in the
    // case whose video then fails to display.
    EXPECT_EQ(timeScale(), 0) << "game time stands still behind the video";
    untilAdsDone();
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(DataParam::countHint, c.hintsGranted);
    std::vector<std::string> expected;
    for (std::string e : c.events) {
        // The loop works on a copy, so the parameter stays as it is. With version 9.9,
        // "%v_video_show_all_game" becomes "ver9.9_video_show_all_game".
        if (auto at = e.find("%v"); at != std::string::npos) e.replace(at, 2, "ver" + Device::version());
        expected.push_back(e);
    }
    // Comparing the whole list makes a missing, repeated, extra or misplaced ad event fail, not
    // just a wrong name.
    EXPECT_EQ(adEvents(), expected);
    // The flag must be clear again after each outcome, watched or not, before another video is
    // shown.
    EXPECT_FALSE(ads().doneWatchAds);
}

// Only the watched video sends "video_show_all_game" and "hint_level_name", the two events that go
// with the reward. A failed display ends after the eligible event. The lambda turns each name into
// the test's suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Videos, RewardFlowTest,
    ::testing::Values(RewardFlow{"WatchedToTheEnd",
                                 false,
                                 false,
                                 1,
                                 {"af_rewarded_ad_eligible", "af_rewarded_ad_displayed",
                                  "%v_video_show_all_game", "hint_level_name", "af_rewarded_api_called"}},
                      RewardFlow{
                          "ClosedEarly",
                          true,
                          false,
                          0,
                          {"af_rewarded_ad_eligible", "af_rewarded_ad_displayed", "af_rewarded_api_called"}},
                      RewardFlow{"FailsToDisplay", false, true, 0, {"af_rewarded_ad_eligible"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, TheSecondAndEveryFifthVideoAndEveryFifthInterstitialAreSampled) {
    startWithAds();
    for (int i = 0; i < 10; ++i) {
        // Showing an ad uses it up, so each round waits for the next one to load before showing
        // it.
        ASSERT_TRUE(runUntil([this] { return kit().isRewardedVideoReady(ads().videoId); }, 2));
        ads().ShowVideo([] {}, "sampling");
        untilAdsDone();
        ASSERT_TRUE(runUntil([this] { return kit().isInterstitialReady(ads().interId); }, 2));
        ads().ShowInter();
        untilAdsDone();
    }
    for (int n = 1; n <= 10; ++n) {
        // Over ten rounds this means videos 2, 5 and 10 and interstitials 5 and 10. The zero
        // counts matter as much: an event for video 3 would fail the test.
        bool videoSampled = n == 2 || n % 5 == 0;
        EXPECT_EQ(count("video_show_" + std::to_string(n)), videoSampled ? 1u : 0u) << n;
        EXPECT_EQ(count("inter_show_" + std::to_string(n)), n % 5 == 0 ? 1u : 0u) << n;
    }
    // The counters take in each ad shown, whether or not it was sampled.
    EXPECT_EQ(DataParam::countShowVideo, 10);
    EXPECT_EQ(DataParam::countShowInter, 10);
}

TEST_F(AdsTest, TheAdsOffSwitchStopsInterstitialsAndTheBannerButNotVideos) {
    startWithAds();
    Datacontroller::instance->anAds = true;
    // Waits until both ad kinds are ready. Otherwise nothing would appear simply because nothing
    // had loaded, and the switch would go untested.
    ASSERT_TRUE(runUntil([this] { return kit().isInterstitialReady(ads().interId) && ads().bannerOK; }, 2));
    ads().ShowInter();
    ads().ShowBanner();
    EXPECT_FALSE(kit().shown());
    EXPECT_FALSE(kit().banner().visible);
    ads().ShowVideo([] {}, "video_help");
    EXPECT_TRUE(kit().shown());
}

// Pacing at the end of a level, against a clock the test holds.
TEST_F(AdsTest, InterstitialPacingFollowsTheDelayTutorialsAndRemovedAds) {
    // Static so that the lambda given to pacingNow can read it without a capture.
    static DataParam::Clock::time_point now;
    struct Case {
        const char* name;
        double secondsSinceBegin;
        int level;
        bool tutorialsDone, removeAds, eligible;
    };
    // The delay must be exceeded, not just reached: 30 seconds is too early, 30.001 is enough.
    // Missing tutorials hold interstitials back on level 1 but not on level 3, and removed ads win
    // over everything else.
    const Case cases[] = {
        {"just at the delay", 30, 5, true, false, false},
        {"just over the delay", 30.001, 5, true, false, true},
        {"first levels before every tutorial is won", 100, 1, false, false, false},
        {"first levels once the tutorials are won", 100, 1, true, false, true},
        {"later level with a tutorial missing", 100, 3, false, false, true},
        {"ads removed", 100, 5, true, true, false},
    };
    startWithAds();
    for (const Case& c : cases) {
        SaveData& s = save();
        s.currentLevel = c.level;
        s.tut1 = s.tut2 = s.tut3 = c.tutorialsDone;
        s.removeAds = c.removeAds;
        // One reading of the clock serves both as the present and as the base for the start time,
        // so the elapsed time is exactly the case's value however long the test itself takes.
        now = DataParam::Clock::now();
        DataParam::beginShowInter = now - std::chrono::duration_cast<DataParam::Clock::duration>(
                                              std::chrono::duration<double>(c.secondsSinceBegin));
        DataParam::pacingNow = [] { return now; };
        events.events.clear();
        Datacontroller::instance->ShowInter();
        // The eligible event and the ad on screen must agree: a refused interstitial leaves
        // neither.
        EXPECT_EQ(count("af_inters_ad_eligible"), c.eligible ? 1u : 0u) << c.name;
        EXPECT_EQ(kit().shown().has_value(), c.eligible) << c.name;
        // Each case has to start with no ad on screen and with time running, or the previous one
        // would decide its result.
        untilAdsDone();
    }
}

// Starts at 28, so that the first video must only move the counter and the second one crosses the
// limit.
TEST_F(AdsTest, TheThirtiethVideoRemovesAdsForGood) {
    startWithAds();
    ASSERT_TRUE(runUntil([this] { return ads().bannerOK; }, 2));
    // The banner is shown beforehand, so its disappearance at the end can only come from the
    // removal.
    ads().ShowBanner();
    save().countVideoForRemoveAds = 28;
    game().BtnRemoveAds();
    auto* popUp = engine().scene().findComponent<RemoveAdsPopUp>(true);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->countNumberRemoveAdsText->text, "28/30");

    popUp->BtnRemoveAds();
    untilAdsDone();
    // At 29 the open pop-up updates its text and its bar, to about 0.967, while the ads and the
    // banner stay.
    EXPECT_EQ(save().countVideoForRemoveAds, 29);
    EXPECT_EQ(popUp->countNumberRemoveAdsText->text, "29/30");
    EXPECT_FLOAT_EQ(popUp->processImg->fillAmount, 29.0f / 30.0f);
    EXPECT_FALSE(save().removeAds);
    EXPECT_TRUE(popUp->gameObject()->activeSelf());
    EXPECT_TRUE(kit().banner().visible);

    ASSERT_TRUE(runUntil([this] { return kit().isRewardedVideoReady(ads().videoId); }, 2));
    popUp->BtnRemoveAds();
    untilAdsDone();
    EXPECT_TRUE(save().removeAds);
    // The events are not cleared between the two videos, so a count of one also shows that the
    // twenty-ninth did not send it.
    EXPECT_EQ(count("remove_ads_funtion"), 1u);
    EXPECT_FALSE(popUp->gameObject()->activeSelf());
    EXPECT_FALSE(kit().banner().visible);
}

TEST_F(AdsTest, AFullScreenAdHoldsThePointerUntilItsCloseButtonIsPressed) {
    // An assertion that fails inside a helper leaves only the helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(showInterstitialThePlayerCloses());
    const Screen& screen = engine().screen;
    PixelRect close = AdScreen::closeButtonRect(screen.width, screen.height);
    // The button's rectangle counts from the top of the screen, touches from the bottom. On a
    // screen 1000 high, a button at y 20 with height 56 has its centre at 48, which is touch
    // height 952.
    Vec2 onClose{close.x + close.w / 2, screen.height - (close.y + close.h / 2)};
    // Press and release go into separate frames so that each is seen on its own; the last frame
    // lets the result take effect.
    auto tap = [&](Vec2 p) {
        engine().input.push({InputEvent::Kind::PointerDown, p});
        frame();
        engine().input.push({InputEvent::Kind::PointerUp, p});
        frame();
        frame();
    };
    tap(onClose);
    EXPECT_TRUE(kit().shown()) << "the close button is not there yet";
    // The ad keeps the touch to itself, so the game's input must not count it.
    EXPECT_EQ(engine().input.touchCount(), 0);
    // Takes the ad past the half second after which it may close.
    runSeconds(0.6);
    tap({100, 100});
    EXPECT_TRUE(kit().shown()) << "a tap beside the close button";
    tap(onClose);
    EXPECT_FALSE(kit().shown());
    ASSERT_TRUE(runUntil([this] { return timeScale() == 1; }, 1));
    EXPECT_EQ(game().state, GameController::STATE::PLAY) << "no tap reached the game";
}

TEST_F(AdsTest, AFullScreenAdHidesTheGameSoNothingOfItIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(showInterstitialThePlayerCloses());
    const Screen& screen = engine().screen;
    DrawList withAd, level;
    buildFrame(engine().scene(), screen, withAd);
    // Closes the ad directly, without a tap, so that the second list shows the same scene without
    // it.
    kit().closeShown();
    frame();
    buildFrame(engine().scene(), screen, level);
    ASSERT_FALSE(withAd.items().empty());
    // If the level draws 300 items, the ad must stay below 100. A level still drawn beneath the ad
    // would push its count above the level's own.
    EXPECT_LT(withAd.items().size() * 3, level.items().size())
        << "only the ad itself, not the level beneath it";
    // The first item is drawn first and lies behind the rest. It must reach past or up to all four
    // edges, or the screen would show through around the ad.
    const DrawItem& backdrop = withAd.items().front();
    EXPECT_TRUE(backdrop.piece());
    EXPECT_LE(backdrop.bounds.x, 0);
    EXPECT_LE(backdrop.bounds.y, 0);
    EXPECT_GE(backdrop.bounds.x + backdrop.bounds.w, static_cast<float>(screen.width));
    EXPECT_GE(backdrop.bounds.y + backdrop.bounds.h, static_cast<float>(screen.height));
}

TEST_F(AdsTest, OnceItMayCloseTheAdsOwnButtonClosesItToo) {
    ASSERT_NO_FATAL_FAILURE(showInterstitialThePlayerCloses());
    // "Play free" sits 195 layout units below the middle; a unit is the close button's 56th.
    const Screen& screen = engine().screen;
    // If the close button is 84 pixels wide, a unit is 1.5 pixels and the button's centre lies
    // 292.5 pixels below the middle.
    const float unit = AdScreen::closeButtonRect(screen.width, screen.height).w / 56;
    const Vec2 button{screen.width / 2.0f,
                      screen.height / 2.0f - 195 * unit};  // touches count from the bottom
    auto tap = [&] {
        engine().input.push({InputEvent::Kind::PointerDown, button});
        frame();
        engine().input.push({InputEvent::Kind::PointerUp, button});
        frame();
    };
    tap();
    EXPECT_TRUE(kit().shown()) << "not before the ad may close";
    runSeconds(0.6);
    tap();
    EXPECT_FALSE(kit().shown());
}

// Counts the loads the manager asks for.
class CountingAppOpenKit : public AppOpenAdKit {
  public:
    // Takes ownership of the real kit and passes each call on, so ads load and fail as usual while
    // load alone is counted.
    explicit CountingAppOpenKit(std::unique_ptr<AppOpenAdKit> inner) : inner_(std::move(inner)) {}
    void initialize(std::function<void()> done) override { inner_->initialize(std::move(done)); }
    void setTestDeviceIds(std::vector<std::string> ids) override { inner_->setTestDeviceIds(std::move(ids)); }
    void load(const std::string& unit, bool portrait, LoadCallback done) override {
        // Counted when requested, whether or not an ad comes back.
        ++loads;
        inner_->load(unit, portrait, std::move(done));
    }
    const std::optional<ShownAd>& shown() const override { return inner_->shown(); }
    void closeShown() override { inner_->closeShown(); }
    void update(double realSeconds) override { inner_->update(realSeconds); }
    // Static, so the tests can read it after the kit has been handed over; installKits sets it to
    // zero for each test.
    static inline size_t loads = 0;

  private:
    std::unique_ptr<AppOpenAdKit> inner_;
};

// Adds a counted app-open kit to the ad fixture and holds the clock that decides when such an ad
// expires.
class AppOpenAdsTest : public AdsTest {
  protected:
    void installKits(const AdKitBehaviour& b) override {
        useAdKit(b);
        CountingAppOpenKit::loads = 0;
        AppOpenAdKit::setInstance(std::make_unique<CountingAppOpenKit>(makeLocalAppOpenAdKit(b)));
    }
    static inline AppOpenAdManager::UtcClock::time_point clock;
    AppOpenAdsTest() {
        clock = AppOpenAdManager::UtcClock::now();
        // From here on time moves for the manager only when a test adds to clock. It is set in the
        // constructor so that it holds before the first ad loads.
        AppOpenAdManager::now = [] { return clock; };
    }
    // The function pointer is static and would outlive the test, so the real clock is put back.
    ~AppOpenAdsTest() override { AppOpenAdManager::now = &AppOpenAdManager::UtcClock::now; }
    size_t requests() const { return CountingAppOpenKit::loads; }
};

// One combination of failing ad units, with the unit that should end up loaded and the number of
// requests it should take.
struct Waterfall {
    const char* name;
    const char* failingUnits;
    const char* loadedUnit;  // empty: none
    size_t requests;
};

class WaterfallTest : public AppOpenAdsTest, public ::testing::WithParamInterface<Waterfall> {};

TEST_P(WaterfallTest, FallsToTheNextTierAndGivesUpAfterTheThird) {
    const Waterfall& c = GetParam();
    // Set before the start, because the first request already goes out there.
    Settings::set("AdKit.failUnits", c.failingUnits);
    startWithAds();
    // A load takes a tenth of a second, so three tries in a row fit well within this second.
    runSeconds(1);
    AppOpenAdManager& m = AppOpenAdManager::Instance();
    // The index is back at 1 in each case, whether the first tier filled or all three failed.
    EXPECT_EQ(m.tierIndex, 1);
    EXPECT_EQ(m.ad ? m.ad->unit() : "", c.loadedUnit);
    // Each failing tier costs one further request. With all three failing the count stops at 3, so
    // the round does not start over by itself.
    EXPECT_EQ(requests(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Tiers, WaterfallTest,
    ::testing::Values(Waterfall{"FirstTierFills", "", "inkguard-app-open-high", 1},
                      Waterfall{"SecondTierFillsAfterTheFirstFails", "inkguard-app-open-high",
                                "inkguard-app-open-medium", 2},
                      Waterfall{"EveryTierFails",
                                "inkguard-app-open-high,inkguard-app-open-medium,inkguard-app-open", "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock stood still while the ad loaded, so its age is exactly what is added here: at 3:59:59
// it can still be shown, at 4:00:00 no longer. Asking for the expired ad shows nothing and
// requests no replacement.
TEST_F(AppOpenAdsTest, AnAdExpiresAtExactlyFourHoursAndIsNotReplaced) {
    startWithAds();
    runSeconds(0.5);
    AppOpenAdManager& m = AppOpenAdManager::Instance();
    ASSERT_TRUE(m.ad);
    clock += std::chrono::hours(4) - std::chrono::seconds(1);
    EXPECT_TRUE(m.IsAdAvailable());
    clock += std::chrono::seconds(1);
    EXPECT_FALSE(m.IsAdAvailable());
    const size_t before = requests();
    m.ShowAdIfAvailable();
    runSeconds(0.5);
    EXPECT_FALSE(AppOpenAdKit::instance().shown());
    EXPECT_EQ(requests(), before);
}

TEST_F(AppOpenAdsTest, AReturnShowsTheAdOnlyAfterTheFirstLoadingAndNotAfterOurOwnAds) {
    startWithAds();
    runSeconds(0.5);
    AppOpenAdManager& m = AppOpenAdManager::Instance();
    ASSERT_TRUE(m.ad);
    // Leaves the application and returns at once, then tells whether an app-open ad came up.
    auto comeBack = [this] {
        engine().setApplicationPause(true);
        engine().setApplicationPause(false);
        return AppOpenAdKit::instance().shown().has_value();
    };
    LoadingPanel::firstTime = false;
    EXPECT_FALSE(comeBack()) << "before the first loading completed";
    LoadingPanel::firstTime = true;
    AppOpenAdManager::ResumeFromAds = true;
    EXPECT_FALSE(comeBack()) << "coming back from our own ad";
    AppOpenAdManager::ResumeFromAds = false;
    EXPECT_TRUE(comeBack());
    runSeconds(0.5);  // the card closes itself in this test
    EXPECT_FALSE(m.isShowingAd);
    EXPECT_TRUE(m.ad) << "a fresh ad is loaded after the dismissal";
    // One request at the start and one after the dismissal; the two refused returns asked for
    // nothing.
    EXPECT_EQ(requests(), 2u);
    // The flag is static and would carry over into the next test.
    LoadingPanel::firstTime = false;
}

}  // namespace
}  // namespace ink
