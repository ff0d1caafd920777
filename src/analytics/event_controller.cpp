/*
 * Sends the game's events to two kits and brings the analytics side up. A controller's start
 * launches the attribution kit if it is not running, then the dependency check, whose answer is
 * left in a shared atomic for the main thread to pick up. A good answer sets the remote defaults,
 * starts a fetch and opens the morvantaInitDone gate; the fetched values end up in DataParam.
 * While that gate is closed, analytics events are dropped rather than queued, but attribution
 * events go out regardless.
 */
#include "analytics/event_controller.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "data/data_param.h"
#include "data/datacontroller.h"
#include "platform/core/log.h"
#include "platform/services/analytics_kit.h"
#include "platform/services/remote_config_kit.h"
#include "platform/services/settings.h"

namespace ink {

namespace {

// The values the sampled events are sent for; every other value sends nothing.
constexpr int kAbPlayLevels[] = {5, 25, 50, 100};
constexpr int kAbHints[] = {5, 10, 20};
constexpr int kAbInters[] = {5, 15, 30};
constexpr int kAbVideos[] = {5, 10, 30};

const std::string& version() {
    return DataParam::createLevel.version;
}

void sendAnalytics(const std::string& event, const std::string& param, const std::string& value) {
    if (EventController::morvantaInitDone) analyticsKit().logEvent(event, param, value);
}

// prefix + zero fill + level; the zero fill is kept for the sampled play event.
void sendZeroFilled(const std::string& event, const std::string& param, const std::string& prefix,
                    int value) {
    // Returning here also leaves nameTempParam as the last event that was sent set it.
    if (!EventController::morvantaInitDone) return;
    // Level 7 stores "00" here, so a play event carries play_level_007; level 42 stores "0" and
    // gives play_level_042.
    EventController::nameTempParam = EventController::ZeroFill(value);
    analyticsKit().logEvent(event, param, prefix + EventController::nameTempParam + std::to_string(value));
}

// Matches exact values, not thresholds: with {5, 10, 20}, 10 sends its event and 11 sends nothing.
void sendSampled(const std::string& event, int value, std::span<const int> sampled) {
    if (EventController::morvantaInitDone && std::ranges::find(sampled, value) != sampled.end())
        analyticsKit().logEvent(event);
}

// This run's dependency check: -1 until the kit answers, then the status. Shared with the
// kit's continuation, so an answer that comes after a reset lands nowhere.
std::shared_ptr<std::atomic<int>> kitCheck;

// The event name doubles as the only parameter key, with an empty value. Unlike the analytics
// senders above, this one does not look at morvantaInitDone.
void sendAttribution(const std::string& event) {
    attributionKit().sendEvent(event, {{event, ""}});
}

// Compares the setting with the three status names by exact text, so a different spelling falls
// through to the error and counts as Available.
DependencyStatus configuredDependencyStatus() {
    std::string name = dependencyStatusName(DependencyStatus::Available);
    Settings::apply(EventController::kDependencyStatusSetting, name);
    for (auto status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing,
                        DependencyStatus::UnavailableDisabled})
        if (name == dependencyStatusName(status)) return status;
    log::error(std::string("setting \"") + EventController::kDependencyStatusSetting +
               "\": unknown status \"" + name +
               "\" (Available, UnavailableMissing or UnavailableDisabled); the kit is taken as available");
    return DependencyStatus::Available;
}

}  // namespace

void RemoteDefaultInfo::describe(FieldList<RemoteDefaultInfo>& f) {
    f.field("key", &RemoteDefaultInfo::key).field("value", &RemoteDefaultInfo::value);
}

// --- attribution start-up ------------------------------------------------------

void QuorvaleObjectScript::describe(ComponentFields& f) {
    f.field("devKey", &QuorvaleObjectScript::devKey)
        .field("appID", &QuorvaleObjectScript::appID)
        .field("isDebug", &QuorvaleObjectScript::isDebug)
        .field("getConversionData", &QuorvaleObjectScript::getConversionData);
}

void QuorvaleObjectScript::Init() {
    // With no data controller, the key and app id already on this component are used.
    if (const Datacontroller* data = Datacontroller::instance) {
        appID = data->appIDIos;
        devKey = data->devAndroid;
    }
    AttributionKit& kit = attributionKit();
    kit.setDebugLogging(isDebug);
    // The component registers itself as listener only when conversion data is wanted; otherwise
    // the kit gets null.
    kit.init(devKey, appID, getConversionData ? this : nullptr);
    kit.start();
}

// What arrives may identify the install or its campaign, so only the callback is named.
void QuorvaleObjectScript::conversionDataReceived(const std::string&) {
    if (isDebug) log::debug("attribution: didReceiveConversionData");
}
void QuorvaleObjectScript::conversionDataFailed(const std::string&) {
    if (isDebug) log::debug("attribution: didReceiveConversionDataWithError");
}
void QuorvaleObjectScript::appOpenAttributionReceived(const std::string&) {
    if (isDebug) log::debug("attribution: onAppOpenAttribution");
}
void QuorvaleObjectScript::appOpenAttributionFailed(const std::string&) {
    if (isDebug) log::debug("attribution: onAppOpenAttributionFailure");
}

// --- remote configuration ---------------------------------------------------------

void EventController::describe(ComponentFields& f) {
    f.field("remoteDefault", &EventController::remoteDefault).field("quorvale", &EventController::quorvale);
}

void EventController::start() {
    // The running check keeps a later controller, such as one in the next scene, from initialising
    // the attribution kit again.
    if (quorvale && !attributionKit().running()) quorvale->Init();
    StartKit();
    if (KitAnswered())
        afterDependencyCheck();  // in this frame, before the level's start reports it
    else
        startRoutine(waitForKit());
}

Routine EventController::waitForKit() {
    // The predicate also returns false when there is no check at all, so the routine resumes only
    // once an answer is there to load.
    co_await waitUntil(KitAnswered);
    afterDependencyCheck();
}

// Runs on the main thread and needs KitAnswered() to be true, since it reads kitCheck without a
// null test. A set app marks this controller as done; a bad status leaves app null and the event
// gate untouched.
void EventController::afterDependencyCheck() {
    if (app) return;
    auto status = static_cast<DependencyStatus>(kitCheck->load(std::memory_order_acquire));
    if (status != DependencyStatus::Available) {
        log::error(std::string("Could not resolve all Morvanta dependencies: ") +
                   dependencyStatusName(status));
        return;
    }
    app = &remoteConfig();
    InitRemoteConfig();
    // Opened after the fetch has been started, not finished, so events can go out while DataParam
    // still holds its earlier values.
    morvantaInitDone = true;
}

void EventController::StartKit() {
    // A non-null kitCheck means the check was already asked for, so further calls from other
    // controllers or the start-up do nothing.
    if (kitCheck) return;
    // -1 must stay distinct from each status, because KitAnswered takes zero or more as an answer.
    kitCheck = std::make_shared<std::atomic<int>>(-1);
    RemoteConfigKit& kit = remoteConfig();
    kit.setDependencyStatus(configuredDependencyStatus());
    float delay = 0;
    Settings::apply(kDependencyDelaySetting, delay);
    kit.setDependencyDelay(delay);
    // The kit answers on its worker: only the status crosses over, the rest runs on the main thread.
    kit.checkAndFixDependencies([answer = kitCheck](DependencyStatus status) {
        // The release store pairs with the acquire loads on the main thread.
        answer->store(static_cast<int>(status), std::memory_order_release);
    });
}

bool EventController::KitAnswered() {
    return kitCheck && kitCheck->load(std::memory_order_acquire) >= 0;
}

// Blocks the calling thread, polling every 200 microseconds until the answer or the deadline. On a
// timeout the check goes on, and a controller's start then waits for it in a routine instead.
bool EventController::StartKitBeforeFirstLevel(double seconds) {
    StartKit();
    // A steady clock keeps the wait the same length if the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!KitAnswered() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return KitAnswered();
}

// Closes the event gate too. A controller that already has app set will not open it again, so the
// new run needs a freshly started controller.
void EventController::ForgetKitCheck() {
    kitCheck.reset();
    morvantaInitDone = false;
}

void EventController::InitRemoteConfig() {
    RemoteValues defaults;
    // If a key is listed twice, the later entry's value wins.
    for (const RemoteDefaultInfo& entry : remoteDefault) defaults[entry.key] = entry.value;
    app->setDefaults(defaults);
    std::string url;
    Settings::apply(kRemoteConfigUrlSetting, url);
    if (!url.empty()) app->setFetchAddress(url);
    FetchDataAsync();
}

void EventController::FetchDataAsync() {
    startRoutine(waitForFetch(app->fetch(0)));
}

// Takes the task by value so that the routine shares ownership of it across the wait; a reference
// could dangle once FetchDataAsync returns.
Routine EventController::waitForFetch(std::shared_ptr<KitTask> task) {
    auto done = [task] { return task->isDone(); };
    co_await waitUntil(done);
    FetchComplete(*task);
}

// Logs the kit's fetch status and then the task's own state, and finally copies the first two
// remote values into DataParam. A failed or cancelled fetch does not stop the copy: the values
// active at that moment, which may be the defaults, are applied.
void EventController::FetchComplete(const KitTask& fetchTask) {
    // V(i): the active text of the i-th default's key. Activation is started, not awaited,
    // so what is read is whatever is active at that moment.
    auto V = [this](size_t i) -> std::optional<std::string> {
        if (i < remoteDefault.size()) return app->value(remoteDefault[i].key).asString();
        log::error("EventController: remoteDefault has no entry " + std::to_string(i) +
                   "; remote values from there on are not applied");
        return std::nullopt;
    };
    const FetchStatus status = app->lastFetchStatus();
    if (status == FetchStatus::Success) app->fetchAndActivate();
    // Read after activation is started, and null only when remoteDefault is empty.
    const std::optional<std::string> v0 = V(0);
    switch (status) {
        case FetchStatus::Pending:
            log::error("======= fetch peding");
            break;
        case FetchStatus::Failure:
            if (app->lastFailureReason() == FetchFailure::Throttled) log::error("======= fetch fail");
            if (app->lastFailureReason() == FetchFailure::Error) log::error("======= fetch error");
            break;
        case FetchStatus::Success:
            if (v0) log::error("======= fetch success:" + *v0);
            break;
        case FetchStatus::NoFetchYet:
            break;
    }
    // After a successful fetch with no first entry, the task's state is not logged either.
    if (status == FetchStatus::Success && !v0) return;
    switch (fetchTask.state()) {
        case TaskState::Cancelled:
            log::error("======= fetch cancel");
            break;
        case TaskState::Faulted:
            log::error("======= fetch fault");
            break;
        default:
            if (v0) log::error("======= fetch complete:" + *v0);
            break;
    }
    if (!v0) return;
    std::optional<double> delay = RemoteValue{*v0}.asNumber();
    // The range test comes before the cast to float, where a double too large for the type would
    // be undefined behaviour: 1e39 is refused, since a float ends near 3.4e38.
    if (!delay || std::fabs(*delay) > std::numeric_limits<float>::max()) {
        log::error("remote value \"" + remoteDefault[0].key + "\" = \"" + *v0 +
                   "\" is not a number; the interstitial delay and the internet warning keep their values");
        // Leaving here skips the second value as well, so a bad delay also blocks a valid warning
        // switch.
        return;
    }
    DataParam::timeDelayShowAds = static_cast<float>(*delay);
    // Only the exact text "0" turns the warning off; "false" or an empty text turns it on. With a
    // single default entry, the delay is updated and the switch keeps its value.
    if (const std::optional<std::string> v1 = V(1)) DataParam::warningInternetRunTime = *v1 != "0";
}

// --- events ------------------------------------------------------------------------

std::string EventController::ZeroFill(int value) {
    // Returns just the zeros, which the caller puts before the number to reach three digits: 7
    // gets "00", 42 gets "0" and 100 gets nothing.
    if (value <= 9) return "00";
    if (value <= 99) return "0";
    return "";
}

void EventController::PLAY_LEVEL_EVENT(int value) {
    if (morvantaInitDone) {
        sendZeroFilled(version() + "_play_level_event", "play_level_para", "play_level_", value);
        log::error("event win:" + version() + "_play_level_event");
    }
    // Stands outside the gate test because sendSampled makes the same test itself.
    AB_PLAY_LEVEL(value);
}

void EventController::WIN_LEVEL_EVENT(int value) {
    sendZeroFilled(version() + "_win_level_event", "win_level_para", "win_level_", value);
    // A win reaches the attribution kit even when the analytics event above was dropped.
    AF_LEVEL_ACHIEVED();
}

void EventController::LOSE_LEVEL_EVENT(int value) {
    sendZeroFilled(version() + "_lose_level_event", "lose_level_para", "lose_level_", value);
}

void EventController::SKIP_LEVEL_NAME(int value) {
    sendZeroFilled("skip_level_name", "skip_level_para", "skip_level_", value);
}

void EventController::HINT_LEVEL_NAME(int value) {
    sendZeroFilled("hint_level_name", "hint_level_para", "hint_level_", value);
}

void EventController::SUM_VIDEO_SHOW_NAME(const std::string& value) {
    sendAnalytics(version() + "_video_show_all_game", "video_show_all_game_para", "video_showed_" + value);
}

void EventController::SUM_INTER_ALL_GAME() {
    sendAnalytics(version() + "_inter_show_all_game", "inter_show_all_game_para",
                  "inter_show_all_game_value");
}

void EventController::REMOVE_ADS_FUNTION_BY_VIDEOREWARD() {
    sendAnalytics("remove_ads_funtion", "remove_ads_para", "remove_ads_done");
}

void EventController::FLOW_FIRST_OPEN(const std::string& value) {
    sendAnalytics("flow_first_open", "flow_first_open_para", "flow_" + value);
}

void EventController::FOLLOW_BUTTON_GAMEPLAY(const std::string& value) {
    // The value is joined without a separator: "home" becomes "homelevel_click", whereas the main
    // menu's event below gives "main_home_click".
    sendAnalytics("game_play", "game_play_para", value + "level_click");
}

void EventController::FOLLOW_BUTTON_MAIN(const std::string& value) {
    sendAnalytics("main_click", "main_para", "main_" + value + "_click");
}

void EventController::MORE_GAME() {
    sendAnalytics("more_game", "more_game_para", "more_game_click");
}

// Its own zero fill rather than the last event's, so a direct call still names ab_play_level_025.
void EventController::AB_PLAY_LEVEL(int value) {
    sendSampled("ab_play_level_" + ZeroFill(value) + std::to_string(value), value, kAbPlayLevels);
}

void EventController::AB_HINT(int value) {
    // No zero fill here, unlike the sampled play event: 5 gives ab_hint_5.
    sendSampled("ab_hint_" + std::to_string(value), value, kAbHints);
}

void EventController::AB_INTER(int value) {
    sendSampled("ab_inter_show_" + std::to_string(value), value, kAbInters);
}

void EventController::AB_VIDEO(int value) {
    sendSampled("ab_video_show_" + std::to_string(value), value, kAbVideos);
}

void EventController::AF_LEVEL_ACHIEVED() {
    sendAttribution("af_level_achieved");
}
void EventController::AF_INTERS_AD_ELIGIBLE() {
    sendAttribution("af_inters_ad_eligible");
}
void EventController::AF_INTERS_API_CALLED() {
    sendAttribution("af_inters_api_called");
}

void EventController::AF_INTERS_DISPLAYED() {
    log::error("==========event inter");
    sendAttribution("af_inters_displayed");
}

void EventController::AF_VIDEO_AD_ELIGIBLE() {
    sendAttribution("af_rewarded_ad_eligible");
}
void EventController::AF_VIDEO_API_CALLED() {
    sendAttribution("af_rewarded_api_called");
}
void EventController::AF_VIDEO_DISPLAYED() {
    sendAttribution("af_rewarded_ad_displayed");
}
void EventController::SHOW_INTER_QUORVALE(int value) {
    // The number is part of the event name and is not sampled, so each distinct value makes an
    // event of its own, such as inter_show_3.
    sendAttribution("inter_show_" + std::to_string(value));
}
void EventController::SHOW_VIDEO_QUORVALE(int value) {
    sendAttribution("video_show_" + std::to_string(value));
}

}  // namespace ink
