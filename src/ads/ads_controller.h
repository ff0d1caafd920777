// AdsController: the one object through which the game uses the ad-mediation kit.
// It keeps one interstitial and one rewarded video loaded, owns the banner, shows
// what it is asked to, freezes game time and mutes audio while a full-screen ad is
// up, and hands a rewarded video's reward to its caller shortly after it closes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Datacontroller;
class MusicController;

class AdsController : public Component {
  public:
    bool testAdAppOpen = false;
    std::vector<std::string> testDeviceIds;
    static inline AdsController* instance = nullptr;
    // Taken when the controller starts; this controller outlives scenes, so they are
    // references that read as empty once their objects are gone.
    Ref<Datacontroller> _dataController;
    Ref<MusicController> soundController;
    // Scene data: the SDK key and ad unit ids; a settings file may override each as
    // "AdsController.<field>", so no key has to live in the shipped files.
    std::string appId, appIdIOS;
    std::string bannerIdAndroid, interIdAndroid, videoIdAndroid, nativeAdsAndroid;
    std::string bannerIdIOS, interIdIOS, videoIdIOS, nativeAdsIOS;
    std::string bannerId, interId, videoId, nativeId;
    std::string openAdsId;
    bool loadbannerDone = false;
    bool doneWatchAds = false;
    std::string appIdTemp;
    Color colorBanner{0.09f, 0.11f, 0.17f, 1};
    int retryAttemptVideo = 0, retryAttemptInter = 0;
    bool bannerOK = false;
    std::function<void()> acreward;
    std::string nameEventVideo;

    static void describe(ComponentFields& f);
    void awake() override;
    void start() override;
    void onDestroy() override;

    void ShowVideo(std::function<void()> _ac, const std::string& name);
    void ShowInter();
    void ShowBanner();
    void HideBanner();
    void RequestInter();
    void RequestVideo();
    void InitializeMRecAds();
    void ShowNativeAds() {}
    void HideNativeAds() {}
    void RequestBanner() {}
    void RewardedVideoAdClosedEvent();

  private:
    void Init();
    void OnInitialized();
    void SoundsBackToSettings();
    void MuteAll();
    Routine delayAction();
};

}  // namespace ink
