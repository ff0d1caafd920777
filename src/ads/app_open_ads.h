// App-open ads: AppOpenAdLauncher (an object of the first scene that starts the
// app-open kit and asks for an ad on every return to the app) and AppOpenAdManager
// (one ad at a time through a waterfall of three ad units, kept for four hours).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class AppOpenAd;

class AppOpenAdLauncher : public Component {
  public:
    std::string ID1_ANDROID, ID2_ANDROID, ID3_ANDROID;
    std::string ID1_IOS, ID2_IOS, ID3_IOS;
    static inline AppOpenAdLauncher* instance = nullptr;

    static void describe(ComponentFields& f);
    void awake() override;
    void start() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;
};

class AppOpenAdManager {
  public:
    using UtcClock = std::chrono::system_clock;

    std::string ID_TIER_1 = "TIER_1_HERE", ID_TIER_2 = "TIER_2_HERE", ID_TIER_3 = "TIER_3_HERE";
    std::shared_ptr<AppOpenAd> ad;
    std::optional<UtcClock::time_point> loadTime;
    bool isShowingAd = false;
    bool showFirstOpen = false;
    static inline bool ConfigOpenApp = true;
    static inline bool ConfigResumeApp = true;
    static inline bool ResumeFromAds = false;
    int tierIndex = 1;

    static AppOpenAdManager& Instance();
    // A fresh manager for tests.
    static void Reset();

    bool IsAdAvailable() const;
    double HoursSinceLoad() const;
    void LoadAd();
    void LoadAOA();
    void ShowAdIfAvailable();

    void HandleAdDidDismissFullScreenContent();
    void HandleAdFailedToPresentFullScreenContent(const std::string& error);
    void HandleAdDidPresentFullScreenContent();
    void HandleAdDidRecordImpression();
    void HandlePaidEvent(const std::string& currency, long long value);

    // The clock the four-hour expiry reads; tests move it.
    static inline UtcClock::time_point (*now)() = &UtcClock::now;

  private:
    static std::unique_ptr<AppOpenAdManager>& slot();
};

}  // namespace ink
