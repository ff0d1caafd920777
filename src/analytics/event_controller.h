// EventController: every analytics event the game sends, one static operation
// each, and the start-up that checks the kit and reads the remote configuration.
// QuorvaleObjectScript starts the attribution kit.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/services/attribution_kit.h"

namespace ink {

class KitTask;
class RemoteConfigKit;

struct RemoteDefaultInfo {
    std::string key;
    std::string value;
    static void describe(FieldList<RemoteDefaultInfo>& f);
};

class QuorvaleObjectScript : public Component, public AttributionListener {
  public:
    std::string devKey;  // never logged
    std::string appID;
    bool isDebug = false;
    bool getConversionData = false;

    static void describe(ComponentFields& f);
    // Copies the key and app id from the data controller, then inits and starts the kit.
    void Init();

    void conversionDataReceived(const std::string& data) override;
    void conversionDataFailed(const std::string& error) override;
    void appOpenAttributionReceived(const std::string& data) override;
    void appOpenAttributionFailed(const std::string& error) override;
};

class EventController : public Component {
  public:
    static inline bool morvantaInitDone = false;
    static inline std::string nameTempParam;
    // Order matters: [0] the interstitial delay in seconds, [1] the internet warning switch.
    std::vector<RemoteDefaultInfo> remoteDefault;
    // Started once per run when this controller first starts (the attribution kit is not running yet).
    Ref<QuorvaleObjectScript> quorvale;
    RemoteConfigKit* app = nullptr;  // set once the dependency check succeeds

    // Settings: the remote configuration address, a dependency status other than "Available"
    // to run as if the kit were unusable, and seconds the kit takes to answer its check.
    static constexpr const char* kRemoteConfigUrlSetting = "EventController.remoteConfigUrl";
    static constexpr const char* kDependencyStatusSetting = "EventController.dependencyStatus";
    static constexpr const char* kDependencyDelaySetting = "EventController.dependencyDelay";

    // The kit's dependency check belongs to the install, not to a scene: it is asked once
    // per run, as early as the start-up can (the first scene's loading hides its answer),
    // and every controller start uses that answer, at once when it is in.
    static void StartKit();
    static bool KitAnswered();
    // For start-ups that open straight onto a level, with no loading screen to cover the
    // check: starts it and gives it up to `seconds` of real time, before any scene runs.
    static bool StartKitBeforeFirstLevel(double seconds);
    // Forgets this run's check and its answer, for a new run in the same process.
    static void ForgetKitCheck();

    static void describe(ComponentFields& f);
    void start() override;
    void InitRemoteConfig();
    void FetchDataAsync();
    void FetchComplete(const KitTask& fetchTask);

    static std::string ZeroFill(int value);

    static void PLAY_LEVEL_EVENT(int value);
    static void WIN_LEVEL_EVENT(int value);
    static void LOSE_LEVEL_EVENT(int value);
    static void SKIP_LEVEL_NAME(int value);
    static void HINT_LEVEL_NAME(int value);
    static void SUM_VIDEO_SHOW_NAME(const std::string& value);
    static void SUM_INTER_ALL_GAME();
    static void REMOVE_ADS_FUNTION_BY_VIDEOREWARD();
    static void FLOW_FIRST_OPEN(const std::string& value);
    static void FOLLOW_BUTTON_GAMEPLAY(const std::string& value);
    static void FOLLOW_BUTTON_MAIN(const std::string& value);
    static void MORE_GAME();
    static void AB_PLAY_LEVEL(int value);
    static void AB_HINT(int value);
    static void AB_INTER(int value);
    static void AB_VIDEO(int value);
    static void AF_LEVEL_ACHIEVED();
    static void AF_INTERS_AD_ELIGIBLE();
    static void AF_INTERS_API_CALLED();
    static void AF_INTERS_DISPLAYED();
    static void AF_VIDEO_AD_ELIGIBLE();
    static void AF_VIDEO_API_CALLED();
    static void AF_VIDEO_DISPLAYED();
    static void SHOW_INTER_QUORVALE(int value);
    static void SHOW_VIDEO_QUORVALE(int value);

  private:
    void afterDependencyCheck();
    Routine waitForKit();
    Routine waitForFetch(std::shared_ptr<KitTask> task);
};

}  // namespace ink
