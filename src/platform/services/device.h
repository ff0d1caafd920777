// Device services: network reachability, the app's version and package id,
// opening web addresses in the browser, the frame-rate target, the multi-touch
// switch and the culture.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ink {

// Recorded (the default, for tests and headless runs): effects outside the game,
// such as opening the browser or a haptic pulse, are only recorded. Live: they happen.
enum class ServiceMode { Recorded, Live };

class Device {
  public:
    static void setServiceMode(ServiceMode mode);
    static ServiceMode serviceMode();

    // The test override, else the "networkReachable" setting, else whether a
    // network interface other than loopback is up (checked at most once a second).
    static bool isNetworkReachable();
    static void setReachabilityOverride(std::optional<bool> reachable);

    static std::string version();    // of this build, e.g. "0.1.0"
    static std::string packageId();  // the "packageId" setting, else "com.inkguard.game"

    // Opens an http(s) address in the browser. Anything else, or an address holding
    // characters a shell would act on, is refused: logged, false, nothing launched.
    static bool openUrl(const std::string& url);
    // Every address accepted by openUrl, in order (in either mode).
    static const std::vector<std::string>& openedUrls();
    static void clearOpenedUrls();

    // Frames per second the window loop aims for.
    static void setTargetFrameRate(int fps);
    static int targetFrameRate();

    // Engine::current().input.multiTouchEnabled; false without an engine.
    static void setMultiTouchEnabled(bool on);
    static bool multiTouchEnabled();

    // Names the culture ("en-us"). Whatever it is, numbers are written and read with
    // a decimal point: the C library's and the C++ global numeric locale are reset to "C".
    static void setCulture(const std::string& name);
    static const std::string& culture();
};

}  // namespace ink
