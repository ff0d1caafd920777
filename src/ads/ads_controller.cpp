/*
 * Drives the ad kit through a chain of events. start() settles the working ids, Init() starts the
 * kit, and the Initialized event leads to OnInitialized(), which installs the remaining handlers
 * and requests the first ads. Show calls display an ad that is ready, or request a load and return
 * without showing anything. The outcome of a rewarded video travels through doneWatchAds, acreward
 * and nameEventVideo, which the handlers and ShowVideo() set and delayAction() reads after the
 * close.
 */
#include "ads/ads_controller.h"

#include <utility>

#include "ads/app_open_ads.h"
#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/ad_kit.h"
#include "platform/services/settings.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

AdMediationKit& kit() {
    return AdMediationKit::instance();
}

void setTimeScale(float scale) {
    Engine::current().time.timeScale = scale;
}

// Kit keys and unit ids a settings file may override, by field name.
constexpr std::pair<const char*, std::string AdsController::*> kTextSettings[] = {
    {"appId", &AdsController::appId},
    {"bannerIdAndroid", &AdsController::bannerIdAndroid},
    {"interIdAndroid", &AdsController::interIdAndroid},
    {"videoIdAndroid", &AdsController::videoIdAndroid},
    {"nativeAdsAndroid", &AdsController::nativeAdsAndroid},
};

}  // namespace

void AdsController::describe(ComponentFields& f) {
    f.field("testAdAppOpen", &AdsController::testAdAppOpen)
        .field("testDeviceIds", &AdsController::testDeviceIds)
        .field("appId", &AdsController::appId)
        .field("appIdIOS", &AdsController::appIdIOS)
        .field("bannerIdAndroid", &AdsController::bannerIdAndroid)
        .field("interIdAndroid", &AdsController::interIdAndroid)
        .field("videoIdAndroid", &AdsController::videoIdAndroid)
        .field("nativeAdsAndroid", &AdsController::nativeAdsAndroid)
        .field("bannerIdIOS", &AdsController::bannerIdIOS)
        .field("interIdIOS", &AdsController::interIdIOS)
        .field("videoIdIOS", &AdsController::videoIdIOS)
        .field("nativeAdsIOS", &AdsController::nativeAdsIOS)
        .field("openAdsId", &AdsController::openAdsId)
        .field("colorBanner", &AdsController::colorBanner);
}

// The isLive() test lets a new controller take over when the registered one is no longer live;
// otherwise the first one stays in charge.
void AdsController::awake() {
    // A later copy is neither registered nor destroyed.
    if (instance && instance != this && instance->isLive()) return;
    instance = this;
    Engine::current().keepOnLoad(gameObject());
}

// The kit's handlers capture this, so they must go before the object does. Only the registered
// controller may clear them: a discarded copy doing so would cut off the one still in use.
void AdsController::onDestroy() {
    if (instance != this) return;
    instance = nullptr;
    AdMediationKit::instance().clearHandlers();
}

void AdsController::start() {
    // A copy that comes with a reloaded scene would add a second set of kit handlers.
    if (_dataController || instance != this) return;
    // A filled _dataController also marks the controller as started, which is what the guard above
    // tests.
    _dataController = Datacontroller::instance;
    soundController = MusicController::instance;
    // Overrides must be applied before the ids are copied below, because later calls read only the
    // copies. For example, "AdsController.interIdAndroid" changes interIdAndroid, which then
    // becomes interId.
    for (auto [key, field] : kTextSettings)
        Settings::apply(std::string("AdsController.") + key, this->*field);
    appIdTemp = appId;
    bannerId = bannerIdAndroid;
    interId = interIdAndroid;
    videoId = videoIdAndroid;
    Init();
}

// The Initialized handler is installed before initialize(), so the event is caught even if the kit
// raises it during that call.
void AdsController::Init() {
    AdMediationKit& k = kit();
    k.setSdkKey(appIdTemp);
    k.setUserId("USER_ID");
    k.on(AdEvent::Initialized, [this](const std::string&) { OnInitialized(); });
    k.initialize();
}

// For interstitials, videos and the banner alike, the handlers go in before the load or creation
// that can trigger them. Success messages are logged through log::error too, so an error entry
// from here need not mean a failure.
void AdsController::OnInitialized() {
    AdMediationKit& k = kit();
    k.on(AdEvent::InterLoaded, [this](const std::string&) {
        retryAttemptInter = 0;
        EventController::AF_INTERS_API_CALLED();
        log::error("========= inter load sucess");
    });
    k.on(AdEvent::InterLoadFailed, [](const std::string&) { log::error("========= inter load false"); });
    k.on(AdEvent::InterDisplayFailed, [this](const std::string&) {
        SoundsBackToSettings();
        setTimeScale(1);
    });
    // Undoes what the displayed handler did, then requests the next interstitial so one can be
    // ready for the following call. beginShowInter is stamped at the close, so the wait that
    // Datacontroller::ShowInter() measures does not include the time the ad was up.
    k.on(AdEvent::InterHidden, [this](const std::string&) {
        setTimeScale(1);
        SoundsBackToSettings();
        RequestInter();
        DataParam::beginShowInter = DataParam::Clock::now();
        AppOpenAdManager::ResumeFromAds = false;
        log::error("=== bam' close inter");
    });
    k.on(AdEvent::InterDisplayed, [this](const std::string&) {
        EventController::AF_INTERS_DISPLAYED();
        EventController::SUM_INTER_ALL_GAME();
        ++DataParam::countShowInter;
        EventController::AB_INTER(DataParam::countShowInter);
        // Reports at every fifth interstitial: counts 5, 10, 15 and so on.
        if (DataParam::countShowInter % 5 == 0)
            EventController::SHOW_INTER_QUORVALE(DataParam::countShowInter);
        MuteAll();
        setTimeScale(0);
        log::error("=== displayed inter");
    });
    RequestInter();

    k.on(AdEvent::VideoLoaded, [this](const std::string&) {
        retryAttemptVideo = 0;
        EventController::AF_VIDEO_API_CALLED();
        log::error("========= video load sucess");
    });
    k.on(AdEvent::VideoLoadFailed, [](const std::string&) { log::error("========= video load false"); });
    k.on(AdEvent::VideoDisplayFailed, [this](const std::string&) {
        setTimeScale(1);
        SoundsBackToSettings();
    });
    // Game time stays frozen here on purpose; delayAction() sets it back to 1 once the reward has
    // been dealt with.
    k.on(AdEvent::VideoHidden, [this](const std::string&) {
        AppOpenAdManager::ResumeFromAds = false;
        SoundsBackToSettings();
        startRoutine(delayAction());
    });
    // Only records that the reward was earned. Since delayAction() reads the flag after its wait,
    // a reward event that arrives just after the close still counts.
    k.on(AdEvent::RewardReceived, [this](const std::string&) { doneWatchAds = true; });
    k.on(AdEvent::VideoDisplayed, [](const std::string&) { EventController::AF_VIDEO_DISPLAYED(); });
    RequestVideo();

    k.on(AdEvent::BannerLoaded, [this](const std::string&) {
        log::error("====load banner success ");
        bannerOK = true;
    });
    // With bannerOK false, both ShowBanner() and HideBanner() do nothing until a later load
    // succeeds.
    k.on(AdEvent::BannerLoadFailed, [this](const std::string&) {
        log::error("====load banner false ");
        bannerOK = false;
    });
    k.createBanner(bannerId);
    k.setBannerColor(colorBanner.r, colorBanner.g, colorBanner.b, colorBanner.a);
}

// If no video is ready, _ac is neither kept nor called; the call only requests a load, and the
// player has to ask again.
void AdsController::ShowVideo(std::function<void()> _ac, const std::string& name) {
    if (!kit().isRewardedVideoReady(videoId)) {
        RequestVideo();
        return;
    }
    // Clears the flag of the previous video before showing this one, so an old reward cannot pay
    // out for a new video. The callback and name are stored first as well, ready for the kit's
    // events.
    doneWatchAds = false;
    acreward = std::move(_ac);
    nameEventVideo = name;
    kit().showRewardedVideo(videoId);
    setTimeScale(0);
    MuteAll();
    EventController::AF_VIDEO_AD_ELIGIBLE();
    // Tells AppOpenAdLauncher that the coming return to the game is from an ad, so it does not
    // show an app-open ad on top. The hidden handler clears it.
    AppOpenAdManager::ResumeFromAds = true;
}

// An empty _dataController counts as ads being allowed. Freezing and muting are left to the
// displayed event, unlike ShowVideo(), which does both at once.
void AdsController::ShowInter() {
    if (Datacontroller* dc = _dataController.get(); dc && dc->anAds) return;
    if (!kit().isInterstitialReady(interId)) {
        RequestInter();
        return;
    }
    kit().showInterstitial(interId);
    AppOpenAdManager::ResumeFromAds = true;
}

void AdsController::ShowBanner() {
    Datacontroller* dc = _dataController.get();
    bool adsOff = dc && dc->anAds;
    if (!adsOff && bannerOK) kit().showBanner(bannerId);
}

// Unlike ShowBanner(), this does not look at anAds, so a banner already on screen can still be
// taken down after ads are switched off.
void AdsController::HideBanner() {
    if (bannerOK) kit().hideBanner(bannerId);
}

void AdsController::RequestInter() {
    kit().loadInterstitial(interId);
}

void AdsController::RequestVideo() {
    kit().loadRewardedVideo(videoId);
}

void AdsController::InitializeMRecAds() {
    AdMediationKit& k = kit();
    k.on(AdEvent::MRecLoaded, [](const std::string&) { log::error("=============== native load sucess"); });
    k.on(AdEvent::MRecLoadFailed,
         [](const std::string&) { log::error("=============== native load false"); });
    k.createMRec(nativeId);
}

// Performs the sound and reward steps of the VideoHidden handler but leaves ResumeFromAds as it
// is.
void AdsController::RewardedVideoAdClosedEvent() {
    SoundsBackToSettings();
    startRoutine(delayAction());
}

void AdsController::SoundsBackToSettings() {
    MusicController* sound = soundController.get();
    if (!sound) return;
    sound->ChangeSettingMusic();
    sound->ChangeSettingSound();
}

void AdsController::MuteAll() {
    MusicController* sound = soundController.get();
    if (!sound) return;
    sound->MuteAllMusic();
    sound->MuteAllSound();
}

// Finishes a rewarded video after it closes. When no reward was earned, the callback and the
// statistics are skipped, but the next video is still requested and game time still resumes.
Routine AdsController::delayAction() {
    // The wait must be in real seconds: ShowVideo() set the time scale to 0, so a wait in game
    // time would not end.
    co_await waitRealSeconds(0.1);
    if (doneWatchAds) {
        // Taken before running it: the reward may start a scene load or another video.
        auto reward = std::exchange(acreward, nullptr);
        if (reward) reward();
        EventController::SUM_VIDEO_SHOW_NAME(nameEventVideo);
        // Any name containing "skip" counts as a skip, while a hint must match exactly:
        // "skip_level" is reported as a skip, "hint_2" as neither.
        if (nameEventVideo.find("skip") != std::string::npos)
            EventController::SKIP_LEVEL_NAME(DataParam::levelHintOrSkip);
        else if (nameEventVideo == "hint")
            EventController::HINT_LEVEL_NAME(DataParam::levelHintOrSkip);
        ++DataParam::countShowVideo;
        EventController::AB_VIDEO(DataParam::countShowVideo);
        // Reports at the second video and at every fifth: counts 2, 5, 10, 15 and so on.
        if (DataParam::countShowVideo % 5 == 0 || DataParam::countShowVideo == 2)
            EventController::SHOW_VIDEO_QUORVALE(DataParam::countShowVideo);
    }
    RequestVideo();
    acreward = nullptr;
    doneWatchAds = false;
    setTimeScale(1);
}

}  // namespace ink
