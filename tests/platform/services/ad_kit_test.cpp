#include "platform/services/ad_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/device.h"
#include "platform/services/settings.h"

namespace ink {
namespace {

// Records every event of a kit, in order, as "event unit".
struct KitLog {
    std::vector<std::string> lines;
    void listen(AdMediationKit& kit) {
        for (int e = 0; e <= static_cast<int>(AdEvent::MRecLoadFailed); ++e) {
            auto event = static_cast<AdEvent>(e);
            kit.on(event, [this, event](const std::string& unit) {
                lines.push_back(std::string(adEventName(event)) + " " + unit);
            });
        }
    }
};

class AdKitTest : public ::testing::Test {
  protected:
    void SetUp() override { Device::setReachabilityOverride(true); }
    void TearDown() override {
        Device::setReachabilityOverride(std::nullopt);
        Settings::clear();
    }
    void run(AdMediationKit& kit, double seconds) {
        for (double t = 0; t < seconds; t += 0.05) kit.update(0.05);
    }
};

TEST_F(AdKitTest, ARewardedVideoFiresItsEventsInTheOrderAKitDoes) {
    AdKitBehaviour b;
    b.loadSeconds = 0.2;
    b.videoSeconds = 1;
    b.videoSkipAfter = 0.5;
    auto kit = makeLocalAdMediationKit(b);
    KitLog log;
    log.listen(*kit);

    kit->loadRewardedVideo("v");
    run(*kit, 0.1);
    EXPECT_FALSE(kit->isRewardedVideoReady("v"));
    run(*kit, 0.2);
    ASSERT_TRUE(kit->isRewardedVideoReady("v"));
    kit->showRewardedVideo("v");
    EXPECT_FALSE(kit->isRewardedVideoReady("v")) << "an ad plays once";
    ASSERT_TRUE(kit->shown());
    EXPECT_FALSE(kit->shown()->closable());
    run(*kit, 1.1);
    EXPECT_TRUE(kit->shown()->closable());
    kit->closeShown();
    EXPECT_FALSE(kit->shown());
    run(*kit, 0.1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"video loaded v", "video displayed v", "reward received v",
                                                   "video hidden v"}));
}

TEST_F(AdKitTest, FailuresAndEarlyClosesTakeTheirOwnPaths) {
    struct Case {
        const char* name;
        AdKitBehaviour behaviour;
        bool offline;
        std::vector<std::string> expected;
    };
    AdKitBehaviour noFill;
    noFill.failLoads = true;
    AdKitBehaviour noDisplay;
    noDisplay.failDisplay = true;
    AdKitBehaviour early;
    early.videoSeconds = 2;
    early.videoSkipAfter = 0.5;
    early.closeEarly = early.autoClose = true;
    const Case cases[] = {
        {"no fill", noFill, false, {"inter load failed i", "inter display failed i"}},
        {"offline", AdKitBehaviour{}, true, {"inter load failed i", "inter display failed i"}},
        {"display fails", noDisplay, false, {"inter loaded i", "inter display failed i"}},
        {"closed early", early, false, {"inter loaded i", "inter displayed i", "inter hidden i"}},
    };
    for (const Case& c : cases) {
        Device::setReachabilityOverride(!c.offline);
        auto kit = makeLocalAdMediationKit(c.behaviour);
        KitLog log;
        log.listen(*kit);
        kit->loadInterstitial("i");
        run(*kit, 1);
        kit->showInterstitial("i");
        run(*kit, 6);
        EXPECT_EQ(log.lines, c.expected) << c.name;
    }
}

TEST_F(AdKitTest, ABannerShowsOnlyOnceLoadedAndAFailingUnitFailsAlone) {
    Settings::set("AdKit.failUnits", "bad");
    auto kit = makeLocalAdMediationKit({});
    KitLog log;
    log.listen(*kit);
    kit->createBanner("b");
    kit->showBanner("b");
    EXPECT_FALSE(kit->banner().visible) << "not loaded yet";
    run(*kit, 1);
    kit->showBanner("b");
    EXPECT_TRUE(kit->banner().visible);
    kit->hideBanner("b");
    EXPECT_FALSE(kit->banner().visible);
    kit->loadRewardedVideo("bad");
    kit->loadRewardedVideo("good");
    run(*kit, 1);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"banner loaded b", "video load failed bad", "video loaded good"}));
}

}  // namespace
}  // namespace ink
