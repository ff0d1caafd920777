// The ad kits as the game sees them: the mediation kit (interstitials, rewarded
// videos, a banner and an MRec, each with its events) and the app-open ad kit (one
// full-screen card per load). The local kits play house ads on desktop: a load
// takes a set time and may fail, a full-screen ad runs its own clock and ends when
// the player presses its close button. Everything runs on the main thread: events
// fire from update(), which the frame loop calls with real time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ink {

// How the local kits behave, read from the settings ("AdKit.loadSeconds", ...) when
// a kit is made, so tests and scripted runs can take every path deterministically.
struct AdKitBehaviour {
    double loadSeconds = 0.5;          // from a load request to its result
    bool failLoads = false;            // every load fails ("no fill")
    bool failDisplay = false;          // every show fails to display
    double interstitialSeconds = 5;    // length of an interstitial
    double interstitialSkipAfter = 3;  // its close button appears after this
    double videoSeconds = 15;          // length of a rewarded video; reward at its end
    double videoSkipAfter = 5;         // its close button appears after this (the reward is lost)
    bool closeEarly = false;           // the player closes a video as soon as they can
    bool autoClose = false;            // the close button presses itself (headless runs)

    static AdKitBehaviour fromSettings();
};

enum class AdEvent {
    Initialized,
    InterLoaded,
    InterLoadFailed,
    InterDisplayed,
    InterDisplayFailed,
    InterHidden,
    VideoLoaded,
    VideoLoadFailed,
    VideoDisplayed,
    VideoDisplayFailed,
    VideoHidden,
    RewardReceived,
    BannerLoaded,
    BannerLoadFailed,
    MRecLoaded,
    MRecLoadFailed,
};
const char* adEventName(AdEvent event);

enum class AdFormat { Interstitial, RewardedVideo, AppOpen };

// The full-screen ad now on screen, for the screen that draws it.
struct ShownAd {
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    double elapsed = 0;  // real seconds on screen
    double length = 0;   // seconds until it has played out
    double closableAfter = 0;
    bool closable() const { return elapsed >= closableAfter; }
    double secondsLeft() const { return length > elapsed ? length - elapsed : 0; }
};

struct BannerState {
    bool created = false, loaded = false, visible = false;
    float red = 0, green = 0, blue = 0, alpha = 1;  // background of the banner area
};

class AdMediationKit {
  public:
    using Handler = std::function<void(const std::string& unit)>;
    virtual ~AdMediationKit() = default;

    virtual void setSdkKey(const std::string& key) = 0;
    virtual void setUserId(const std::string& id) = 0;
    virtual void initialize() = 0;
    // Handlers run in the order they were added; clearHandlers drops them all (their
    // owner is going away).
    virtual void on(AdEvent event, Handler handler) = 0;
    virtual void clearHandlers() = 0;

    virtual void loadInterstitial(const std::string& unit) = 0;
    virtual bool isInterstitialReady(const std::string& unit) const = 0;
    virtual void showInterstitial(const std::string& unit) = 0;
    virtual void loadRewardedVideo(const std::string& unit) = 0;
    virtual bool isRewardedVideoReady(const std::string& unit) const = 0;
    virtual void showRewardedVideo(const std::string& unit) = 0;

    virtual void createBanner(const std::string& unit) = 0;  // at the bottom centre, hidden
    virtual void setBannerColor(float r, float g, float b, float a) = 0;
    virtual void showBanner(const std::string& unit) = 0;
    virtual void hideBanner(const std::string& unit) = 0;
    virtual void createMRec(const std::string& unit) = 0;  // at the bottom centre

    // The full-screen ad on screen, if any; its screen presses close through closeShown.
    virtual const std::optional<ShownAd>& shown() const = 0;
    virtual void closeShown() = 0;
    virtual const BannerState& banner() const = 0;
    // Advances loads and the ad on screen by real seconds; fires the due events.
    virtual void update(double realSeconds) = 0;

    // The kit the game uses: the local one unless a test put another in place.
    static AdMediationKit& instance();
    static void setInstance(std::unique_ptr<AdMediationKit> kit);
};

// The app-open ad kit: a load gives an ad or an error; a loaded ad shows once.
class AppOpenAd {
  public:
    struct Handlers {
        std::function<void()> dismissed, presented, impressionRecorded;
        std::function<void(const std::string& error)> failedToPresent;
        std::function<void(const std::string& currency, long long value)> paid;
    };
    virtual ~AppOpenAd() = default;
    virtual const std::string& unit() const = 0;
    virtual void show(Handlers handlers) = 0;
};

class AppOpenAdKit {
  public:
    using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, const std::string& error)>;
    virtual ~AppOpenAdKit() = default;

    virtual void initialize(std::function<void()> done) = 0;
    // Test devices apply to every later request.
    virtual void setTestDeviceIds(std::vector<std::string> ids) = 0;
    virtual void load(const std::string& unit, bool portrait, LoadCallback done) = 0;
    virtual const std::optional<ShownAd>& shown() const = 0;
    virtual void closeShown() = 0;
    virtual void update(double realSeconds) = 0;

    static AppOpenAdKit& instance();
    static void setInstance(std::unique_ptr<AppOpenAdKit> kit);
};

std::unique_ptr<AdMediationKit> makeLocalAdMediationKit(const AdKitBehaviour& behaviour);
std::unique_ptr<AppOpenAdKit> makeLocalAppOpenAdKit(const AdKitBehaviour& behaviour);

// Units whose loads the local kits fail, whatever the behaviour says: lets a test or a
// settings file fail one tier of a waterfall ("AdKit.failUnits": "tier1,tier2").
std::vector<std::string> failingAdUnits();

}  // namespace ink
