/*
 * Plays ads on local timers, so the game's load, show, reward and close flows run without an ad
 * service. A load request joins a list that update() counts down; when its time is up it fills or
 * fails, and the result is reported from within update(). Showing or closing an ad changes the
 * state at once but queues its event. An update() therefore fires queued events first, then
 * finishes loads, then advances the ad on screen. The mediation kit and the app-open kit share the
 * load timer, the failure rules and the queue type, but keep separate state.
 */
#include "platform/services/ad_kit.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <utility>

#include "platform/core/log.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"

namespace ink {

AdKitBehaviour AdKitBehaviour::fromSettings() {
    AdKitBehaviour b;
    // A missing or negative number leaves the default from the struct in place, so a bad
    // loadSeconds of -1 still gives 0.5. Zero is accepted and makes the step immediate.
    auto number = [](const char* key, double& value) {
        if (auto v = Settings::number(key); v && *v >= 0) value = *v;
    };
    auto flag = [](const char* key, bool& value) {
        if (auto v = Settings::boolean(key)) value = *v;
    };
    number("AdKit.loadSeconds", b.loadSeconds);
    flag("AdKit.failLoads", b.failLoads);
    flag("AdKit.failDisplay", b.failDisplay);
    number("AdKit.interstitialSeconds", b.interstitialSeconds);
    number("AdKit.interstitialSkipAfter", b.interstitialSkipAfter);
    number("AdKit.videoSeconds", b.videoSeconds);
    number("AdKit.videoSkipAfter", b.videoSkipAfter);
    flag("AdKit.closeEarly", b.closeEarly);
    flag("AdKit.autoClose", b.autoClose);
    return b;
}

// Splits the setting at commas and drops empty pieces, so "a,,b" gives "a" and "b". Names are not
// trimmed: a space after a comma becomes part of the unit name.
std::vector<std::string> failingAdUnits() {
    std::vector<std::string> units;
    std::istringstream list(Settings::string("AdKit.failUnits").value_or(""));
    for (std::string unit; std::getline(list, unit, ',');)
        if (!unit.empty()) units.push_back(unit);
    return units;
}

const char* adEventName(AdEvent event) {
    // Indexed by the enum's value, so the order here must follow AdEvent exactly. A new event
    // needs its name at the same position.
    static const char* const names[] = {
        "initialized",          "inter loaded",         "inter load failed", "inter displayed",
        "inter display failed", "inter hidden",         "video loaded",      "video load failed",
        "video displayed",      "video display failed", "video hidden",      "reward received",
        "banner loaded",        "banner load failed",   "mrec loaded",       "mrec load failed",
    };
    return names[static_cast<int>(event)];
}

namespace {

// Why a load of `unit` fails now, or empty when it fills.
std::string loadFailure(const AdKitBehaviour& behaviour, const std::string& unit) {
    if (!Device::isNetworkReachable()) return "no network";
    if (behaviour.failLoads) return "no fill";
    // Read again on every check, unlike the behaviour, which is fixed when the kit is made.
    // Changing the list therefore affects loads already under way.
    auto failing = failingAdUnits();
    if (std::find(failing.begin(), failing.end(), unit) != failing.end()) return "no fill";
    return {};
}

// Takes out the loads whose time has run out after `seconds` more.
template <class Load>
std::vector<Load> takeFinished(std::vector<Load>& loads, double seconds) {
    std::vector<Load> done;
    for (auto it = loads.begin(); it != loads.end();) {
        it->remaining -= seconds;
        if (it->remaining <= 0) {
            done.push_back(std::move(*it));
            it = loads.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

// Events wait for the next update, as a real kit delivers them after the call that caused them.
class EventQueue {
  public:
    void post(std::function<void()> event) { due_.push_back(std::move(event)); }
    void fire() {
        // The batch is taken out first, so an event that posts another leaves it for the next
        // fire() instead of growing the vector under the loop. The clear() is there because a
        // moved-from vector has no guaranteed content.
        auto due = std::move(due_);
        due_.clear();
        for (auto& event : due) event();
    }

  private:
    std::vector<std::function<void()>> due_;
};

class LocalAdMediationKit final : public AdMediationKit {
  public:
    explicit LocalAdMediationKit(AdKitBehaviour behaviour) : behaviour_(behaviour) {}

    // The key is kept for the requests and never written out.
    void setSdkKey(const std::string& key) override { sdkKey_ = key; }
    void setUserId(const std::string& id) override { userId_ = id; }
    void initialize() override {
        events_.post([this] {
            initialized_ = true;
            emit(AdEvent::Initialized, "");
        });
    }
    void on(AdEvent event, Handler handler) override { handlers_[event].push_back(std::move(handler)); }
    void clearHandlers() override { handlers_.clear(); }

    void loadInterstitial(const std::string& unit) override { load(AdFormat::Interstitial, unit); }
    bool isInterstitialReady(const std::string& unit) const override {
        return ready_.count({AdFormat::Interstitial, unit}) > 0;
    }
    void showInterstitial(const std::string& unit) override {
        show(AdFormat::Interstitial, unit, behaviour_.interstitialSeconds, behaviour_.interstitialSkipAfter);
    }
    void loadRewardedVideo(const std::string& unit) override { load(AdFormat::RewardedVideo, unit); }
    bool isRewardedVideoReady(const std::string& unit) const override {
        return ready_.count({AdFormat::RewardedVideo, unit}) > 0;
    }
    void showRewardedVideo(const std::string& unit) override {
        show(AdFormat::RewardedVideo, unit, behaviour_.videoSeconds,
             std::min(behaviour_.videoSkipAfter, behaviour_.videoSeconds));
    }

    void createBanner(const std::string& unit) override {
        bannerUnit_ = unit;
        banner_.created = true;
        // No format marks this load as the banner's. It bypasses load() and its check for
        // duplicates.
        loads_.push_back({std::nullopt, unit, behaviour_.loadSeconds});
    }
    void setBannerColor(float r, float g, float b, float a) override {
        banner_.red = r, banner_.green = g, banner_.blue = b, banner_.alpha = a;
    }
    void showBanner(const std::string& unit) override {
        // Has no effect before the banner has loaded and is not remembered, so the caller shows
        // the banner after BannerLoaded.
        if (unit == bannerUnit_ && banner_.loaded) banner_.visible = true;
    }
    void hideBanner(const std::string& unit) override {
        if (unit == bannerUnit_) banner_.visible = false;
    }
    void createMRec(const std::string& unit) override {
        // An MRec takes no load time: whether it fills is decided when the queued event fires, on
        // the next update.
        events_.post([this, unit] {
            bool fills = loadFailure(behaviour_, unit).empty();
            emit(fills ? AdEvent::MRecLoaded : AdEvent::MRecLoadFailed, unit);
        });
    }

    const std::optional<ShownAd>& shown() const override { return shown_; }
    void closeShown() override {
        if (!shown_) return;
        // The unit and the event are worked out before the reset, which destroys the ad they come
        // from. The screen is free at once, while the hidden event waits for the next update.
        std::string unit = shown_->unit;
        AdEvent hidden =
            shown_->format == AdFormat::Interstitial ? AdEvent::InterHidden : AdEvent::VideoHidden;
        shown_.reset();
        events_.post([this, hidden, unit] { emit(hidden, unit); });
    }
    const BannerState& banner() const override { return banner_; }

    void update(double realSeconds) override {
        // Queued events go first, so the displayed event of an ad shown between updates arrives
        // before that ad can earn its reward or close itself.
        events_.fire();
        advanceLoads(realSeconds);
        if (!shown_) return;
        shown_->elapsed += realSeconds;
        // The reward comes once per showing, when the full length has run. With 15 seconds of
        // video closable after 5, closing at 8 clears the ad before this is reached, and no reward
        // is sent.
        if (shown_->format == AdFormat::RewardedVideo && !rewarded_ && shown_->elapsed >= shown_->length) {
            rewarded_ = true;
            // Copied because a reward handler may call closeShown(), which destroys the ad while
            // the name is still in use.
            std::string unit = shown_->unit;
            emit(AdEvent::RewardReceived, unit);
        }
        // The ad is tested again because the reward handler may have closed it. Without
        // closeEarly, automatic closing waits for the full length, so a video's reward is sent
        // before its hidden event is even queued.
        bool played = shown_ && shown_->elapsed >= shown_->length;
        if (shown_ && behaviour_.autoClose && shown_->closable() && (behaviour_.closeEarly || played))
            closeShown();
    }

  private:
    struct Load {
        std::optional<AdFormat> format;  // none: the banner
        std::string unit;
        double remaining = 0;
    };

    // Handlers are looked up when the event fires, not when it was posted, so one added in between
    // is still called. Clearing them from inside a handler does not stop the copies already being
    // run.
    void emit(AdEvent event, const std::string& unit) {
        auto found = handlers_.find(event);
        if (found == handlers_.end()) return;
        auto handlers = found->second;  // a handler may add more
        for (auto& h : handlers) h(unit);
    }

    // Only a pending load of the same format and unit blocks a request. A unit that is already
    // ready can load again and reports again, but still counts as one ad.
    void load(AdFormat format, const std::string& unit) {
        for (const Load& l : loads_)
            if (l.format == format && l.unit == unit) return;  // already on its way
        loads_.push_back({format, unit, behaviour_.loadSeconds});
    }

    void advanceLoads(double seconds) {
        for (const Load& l : takeFinished(loads_, seconds)) finishLoad(l);
    }

    void finishLoad(const Load& l) {
        // Checked when the time runs out, not at the request, so a network lost during the wait
        // fails the load.
        std::string failure = loadFailure(behaviour_, l.unit);
        if (!l.format) {
            banner_.loaded = failure.empty();
            emit(failure.empty() ? AdEvent::BannerLoaded : AdEvent::BannerLoadFailed, l.unit);
            return;
        }
        bool inter = *l.format == AdFormat::Interstitial;
        if (!failure.empty()) {
            log::info(std::string("ad kit: load of ") + (inter ? "an interstitial" : "a rewarded video") +
                      " failed: " + failure);
            emit(inter ? AdEvent::InterLoadFailed : AdEvent::VideoLoadFailed, l.unit);
            return;
        }
        // Marked ready before the event goes out, so a loaded handler can show the ad straight
        // away.
        ready_.insert({*l.format, l.unit});
        emit(inter ? AdEvent::InterLoaded : AdEvent::VideoLoaded, l.unit);
    }

    void show(AdFormat format, const std::string& unit, double length, double closableAfter) {
        bool inter = format == AdFormat::Interstitial;
        // The ad is taken before the other conditions are tested, so a failed show uses it up too
        // and the unit must be loaded again.
        bool wasReady = ready_.erase({format, unit}) > 0;  // an ad plays once
        if (!wasReady || shown_ || behaviour_.failDisplay) {
            events_.post([this, inter, unit] {
                emit(inter ? AdEvent::InterDisplayFailed : AdEvent::VideoDisplayFailed, unit);
            });
            return;
        }
        shown_ = ShownAd{format, unit, 0, length, closableAfter};
        rewarded_ = false;
        events_.post(
            [this, inter, unit] { emit(inter ? AdEvent::InterDisplayed : AdEvent::VideoDisplayed, unit); });
    }

    AdKitBehaviour behaviour_;
    std::string sdkKey_, userId_;
    bool initialized_ = false;
    std::map<AdEvent, std::vector<Handler>> handlers_;
    std::vector<Load> loads_;
    // A set, so each pair of format and unit holds at most one ready ad.
    std::set<std::pair<AdFormat, std::string>> ready_;
    std::optional<ShownAd> shown_;
    bool rewarded_ = false;
    BannerState banner_;
    std::string bannerUnit_;
    // Queued events hold a pointer to this kit. As the queue is a member, events still waiting are
    // dropped with the kit and cannot run after it.
    EventQueue events_;
};

class LocalAppOpenAdKit;

class LocalAppOpenAd final : public AppOpenAd {
  public:
    LocalAppOpenAd(LocalAppOpenAdKit& kit, std::string unit) : kit_(kit), unit_(std::move(unit)) {}
    const std::string& unit() const override { return unit_; }
    void show(Handlers handlers) override;

  private:
    // The ad refers to its kit without owning it, so the kit must still exist when show() is
    // called.
    LocalAppOpenAdKit& kit_;
    std::string unit_;
    bool used_ = false;
};

class LocalAppOpenAdKit final : public AppOpenAdKit {
  public:
    explicit LocalAppOpenAdKit(AdKitBehaviour behaviour) : behaviour_(behaviour) {}

    void initialize(std::function<void()> done) override { events_.post(std::move(done)); }
    void setTestDeviceIds(std::vector<std::string> ids) override { testDevices_ = std::move(ids); }
    // Requests are not merged: two loads of one unit give two ads, each through its own callback.
    // The orientation is ignored.
    void load(const std::string& unit, bool, LoadCallback done) override {
        loads_.push_back({unit, behaviour_.loadSeconds, std::move(done)});
    }
    const std::optional<ShownAd>& shown() const override { return shown_; }
    void closeShown() override {
        if (!shown_) return;
        shown_.reset();
        // Taken out before the handlers are reset, since it is the one callback still due after
        // closing.
        auto dismissed = std::move(handlers_.dismissed);
        handlers_ = {};
        // An empty function must not be queued, because fire() calls what it finds and
        // std::function throws when empty.
        if (dismissed) events_.post(std::move(dismissed));
    }
    void update(double realSeconds) override {
        events_.fire();
        for (Load& l : takeFinished(loads_, realSeconds)) {
            std::string failure = loadFailure(behaviour_, l.unit);
            if (failure.empty())
                l.done(std::make_shared<LocalAppOpenAd>(*this, l.unit), "");
            else
                l.done(nullptr, failure);
        }
        if (!shown_) return;
        shown_->elapsed += realSeconds;
        if (behaviour_.autoClose && shown_->closable()) closeShown();
    }

    // A shown card: closable at once, like the store's app-open format.
    void present(const std::string& unit, AppOpenAd::Handlers handlers) {
        if (shown_ || behaviour_.failDisplay) {
            std::string why = shown_ ? "another ad is on screen" : "display failed";
            if (handlers.failedToPresent) events_.post([f = handlers.failedToPresent, why] { f(why); });
            return;
        }
        // Zero length and zero wait make closable() true from the start. With autoClose, a card
        // shown between updates is presented and closed in the next update, and dismissed is
        // called in the one after.
        shown_ = ShownAd{AdFormat::AppOpen, unit, 0, 0, 0};
        handlers_ = std::move(handlers);
        events_.post([this] {
            if (handlers_.presented) handlers_.presented();
            if (handlers_.impressionRecorded) handlers_.impressionRecorded();
            if (handlers_.paid) handlers_.paid("USD", 0);
        });
    }

  private:
    struct Load {
        std::string unit;
        double remaining = 0;
        LoadCallback done;
    };
    AdKitBehaviour behaviour_;
    std::vector<std::string> testDevices_;
    std::vector<Load> loads_;
    std::optional<ShownAd> shown_;
    AppOpenAd::Handlers handlers_;
    EventQueue events_;
};

void LocalAppOpenAd::show(Handlers handlers) {
    // A second show() is refused directly inside the call, while failures found by present()
    // arrive with the next update.
    if (used_) {
        if (handlers.failedToPresent) handlers.failedToPresent("the ad was already shown");
        return;
    }
    // Set before presenting, so an ad that fails to present is used up as well.
    used_ = true;
    kit_.present(unit_, std::move(handlers));
}

std::unique_ptr<AdMediationKit>& mediationSlot() {
    static std::unique_ptr<AdMediationKit> kit;
    return kit;
}

std::unique_ptr<AppOpenAdKit>& appOpenSlot() {
    static std::unique_ptr<AppOpenAdKit> kit;
    return kit;
}

}  // namespace

std::unique_ptr<AdMediationKit> makeLocalAdMediationKit(const AdKitBehaviour& behaviour) {
    return std::make_unique<LocalAdMediationKit>(behaviour);
}

std::unique_ptr<AppOpenAdKit> makeLocalAppOpenAdKit(const AdKitBehaviour& behaviour) {
    return std::make_unique<LocalAppOpenAdKit>(behaviour);
}

AdMediationKit& AdMediationKit::instance() {
    auto& kit = mediationSlot();
    // Made on first use, reading the settings at that moment. After setInstance(nullptr) the next
    // call builds a fresh kit from the current settings.
    if (!kit) kit = makeLocalAdMediationKit(AdKitBehaviour::fromSettings());
    return *kit;
}

// Replacing the kit destroys the old one, so references from earlier instance() calls must not be
// kept across this.
void AdMediationKit::setInstance(std::unique_ptr<AdMediationKit> kit) {
    mediationSlot() = std::move(kit);
}

AppOpenAdKit& AppOpenAdKit::instance() {
    auto& kit = appOpenSlot();
    if (!kit) kit = makeLocalAppOpenAdKit(AdKitBehaviour::fromSettings());
    return *kit;
}

void AppOpenAdKit::setInstance(std::unique_ptr<AppOpenAdKit> kit) {
    appOpenSlot() = std::move(kit);
}

}  // namespace ink
