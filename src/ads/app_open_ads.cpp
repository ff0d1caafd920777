/*
 * Loads app-open ads and shows them when the player returns to the game. The launcher component
 * starts the kit and watches for resumes, while a single manager holds the loaded ad. Once the kit
 * is ready, LoadAd() copies the unit ids and LoadAOA() tries them tier by tier. A dismissed or
 * failed ad is dropped and a new load begins. ResumeFromAds is shared with AdsController, which
 * sets it around its own full-screen ads.
 */
#include "ads/app_open_ads.h"

#include <sstream>

#include "ads/ads_controller.h"
#include "data/datacontroller.h"
#include "game/loading_panel.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/ad_kit.h"
#include "platform/services/settings.h"

namespace ink {

namespace {

std::string boolText(bool b) {
    return b ? "True" : "False";
}

constexpr std::pair<const char*, std::string AppOpenAdLauncher::*> kUnitSettings[] = {
    {"ID1_ANDROID", &AppOpenAdLauncher::ID1_ANDROID},
    {"ID2_ANDROID", &AppOpenAdLauncher::ID2_ANDROID},
    {"ID3_ANDROID", &AppOpenAdLauncher::ID3_ANDROID},
};

}  // namespace

void AppOpenAdLauncher::describe(ComponentFields& f) {
    f.field("ID1_ANDROID", &AppOpenAdLauncher::ID1_ANDROID)
        .field("ID2_ANDROID", &AppOpenAdLauncher::ID2_ANDROID)
        .field("ID3_ANDROID", &AppOpenAdLauncher::ID3_ANDROID)
        .field("ID1_IOS", &AppOpenAdLauncher::ID1_IOS)
        .field("ID2_IOS", &AppOpenAdLauncher::ID2_IOS)
        .field("ID3_IOS", &AppOpenAdLauncher::ID3_IOS);
}

void AppOpenAdLauncher::awake() {
    if (instance && instance != this && instance->isLive()) return;
    instance = this;
    Engine::current().keepOnLoad(gameObject());
}

// The check keeps a discarded copy from clearing the pointer to the launcher still in use.
void AppOpenAdLauncher::onDestroy() {
    if (instance == this) instance = nullptr;
}

// Overrides come first because LoadAd(), run when the kit is ready, copies the ids from the
// launcher. The callback reaches the manager through Instance() and captures nothing of this
// component.
void AppOpenAdLauncher::start() {
    for (auto [key, field] : kUnitSettings)
        Settings::apply(std::string("AppOpenAdLauncher.") + key, this->*field);
    AppOpenAdKit::instance().initialize([] { AppOpenAdManager::Instance().LoadAd(); });
}

void AppOpenAdLauncher::onApplicationPause(bool paused) {
    using M = AppOpenAdManager;
    // Shows an ad only on a resume, with the feature switched on, when the return is not from
    // another ad, and once LoadingPanel::firstTime is true.
    if (!paused && M::ConfigResumeApp && !M::ResumeFromAds && LoadingPanel::firstTime) {
        M::Instance().ShowAdIfAvailable();
        log::error("=== show change app open ads");
    }
    // Logged for pauses and resumes alike, in the order paused, ConfigResumeApp, ResumeFromAds; an
    // ordinary resume reads "False:True:False".
    log::error(boolText(paused) + ":" + boolText(M::ConfigResumeApp) + ":" + boolText(M::ResumeFromAds));
}

// Holding the manager in a resettable pointer lets Reset() destroy it and Instance() build a fresh
// one on the next call.
std::unique_ptr<AppOpenAdManager>& AppOpenAdManager::slot() {
    static std::unique_ptr<AppOpenAdManager> manager;
    return manager;
}

AppOpenAdManager& AppOpenAdManager::Instance() {
    auto& m = slot();
    if (!m) m = std::make_unique<AppOpenAdManager>();
    return *m;
}

// The flags are static, so destroying the manager does not restore them; they are set back by
// hand.
void AppOpenAdManager::Reset() {
    slot().reset();
    ResumeFromAds = false;
    ConfigResumeApp = ConfigOpenApp = true;
}

// The 3600-second ratio makes the result fractional hours: 90 minutes gives 1.5. Without a load it
// returns 0, which looks like a fresh ad, so IsAdAvailable() tests loadTime separately.
double AppOpenAdManager::HoursSinceLoad() const {
    if (!loadTime) return 0;
    return std::chrono::duration<double, std::ratio<3600>>(now() - *loadTime).count();
}

// An ad counts as usable for less than four hours: at 3.9 hours it passes, at exactly 4.0 it does
// not.
bool AppOpenAdManager::IsAdAvailable() const {
    return ad && loadTime && HoursSinceLoad() < 4.0;
}

// The ids are copied again at each call; with no launcher registered, the manager keeps the ones
// it already has.
void AppOpenAdManager::LoadAd() {
    if (AppOpenAdLauncher* launcher = AppOpenAdLauncher::instance) {
        ID_TIER_1 = launcher->ID1_ANDROID;
        ID_TIER_2 = launcher->ID2_ANDROID;
        ID_TIER_3 = launcher->ID3_ANDROID;
    }
    LoadAOA();
}

// Requests the current tier and moves to the next when a load fails. If all three fail, starting
// from tier 1, tierIndex goes 1, 2, 3, then 4, which is past the end, so it returns to 1 and the
// attempts stop until LoadAd() is called again.
void AppOpenAdManager::LoadAOA() {
    const std::string& id = tierIndex == 3 ? ID_TIER_3 : tierIndex == 2 ? ID_TIER_2 : ID_TIER_1;
    log::error("====Start request Open App Ads Tier " + std::to_string(tierIndex));
    AppOpenAdKit& kit = AppOpenAdKit::instance();
    if (AdsController* ads = AdsController::instance; ads && ads->testAdAppOpen) {
        kit.setTestDeviceIds(ads->testDeviceIds);
        std::string devices;
        for (const auto& d : ads->testDeviceIds) devices += (devices.empty() ? "" : ",") + d;
        log::error("===config:" + devices);
    }
    kit.load(id, true, [this](std::shared_ptr<AppOpenAd> loaded, const std::string& error) {
        if (!loaded) {
            log::error("======Failed to load the ad. (reason: " + error + "), tier " +
                       std::to_string(tierIndex));
            if (++tierIndex > 3) {
                tierIndex = 1;
                return;
            }
            LoadAOA();
            return;
        }
        ad = std::move(loaded);
        // A success also goes back to tier 1, so the next load tries the first unit again.
        tierIndex = 1;
        loadTime = now();
        log::error("=======load open ads:" + boolText(showFirstOpen) + ":" + boolText(ConfigOpenApp));
    });
}

void AppOpenAdManager::ShowAdIfAvailable() {
    std::ostringstream line;
    line << "======available:" << boolText(IsAdAvailable()) << ":" << boolText(isShowingAd) << ":"
         << (ad ? ad->unit() : "null") << ":" << HoursSinceLoad();
    log::error(line.str());
    if (!IsAdAvailable() || isShowingAd) return;
    // Read at the moment of showing, so ads removed after this one was loaded are still respected.
    if (Datacontroller* dc = Datacontroller::instance; dc && dc->saveData.removeAds) return;
    AppOpenAd::Handlers handlers;
    handlers.dismissed = [this] { HandleAdDidDismissFullScreenContent(); };
    handlers.failedToPresent = [this](const std::string& e) { HandleAdFailedToPresentFullScreenContent(e); };
    handlers.presented = [this] { HandleAdDidPresentFullScreenContent(); };
    handlers.impressionRecorded = [this] { HandleAdDidRecordImpression(); };
    handlers.paid = [this](const std::string& c, long long v) { HandlePaidEvent(c, v); };
    ad->show(std::move(handlers));
    log::error("===== show open ads");
}

// The ad is used up once shown, so it is released and the next one is requested straight away.
// Clearing isShowingAd lets ShowAdIfAvailable() show again.
void AppOpenAdManager::HandleAdDidDismissFullScreenContent() {
    log::error("===== Closed app open ad");
    ad = nullptr;
    isShowingAd = false;
    LoadAd();
}

// isShowingAd is not touched here because only the presented handler sets it.
void AppOpenAdManager::HandleAdFailedToPresentFullScreenContent(const std::string& error) {
    log::error("====Failed to present the ad (reason: " + error + ")");
    ad = nullptr;
    LoadAd();
}

void AppOpenAdManager::HandleAdDidPresentFullScreenContent() {
    log::error("===Displayed app open ad");
    isShowingAd = true;
}

void AppOpenAdManager::HandleAdDidRecordImpression() {
    log::error("===Recorded ad impression");
}

void AppOpenAdManager::HandlePaidEvent(const std::string& currency, long long value) {
    log::error("=====Received paid event. (currency: " + currency + ", value: " + std::to_string(value));
}

}  // namespace ink
