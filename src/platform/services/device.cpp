/*
 * Keeps process-wide device settings in one lazily built state object and puts a few system
 * services behind it. Reachability takes the first answer it finds: the override, then the
 * setting, then a cached scan of the network interfaces. An address to open must pass the URL
 * parser and a character filter before it is recorded, and a browser starts only in Live mode. No
 * lock guards the shared state, so simultaneous calls from several threads would race.
 */
#include "platform/services/device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <locale>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/http.h"
#include "platform/services/settings.h"

extern char** environ;

namespace ink {

namespace {

struct DeviceState {
    ServiceMode mode = ServiceMode::Recorded;
    std::optional<bool> reachabilityOverride;
    bool interfaceUp = false;
    std::optional<std::chrono::steady_clock::time_point> interfacesCheckedAt;
    std::vector<std::string> opened;
    int targetFrameRate = 60;
    std::string culture = "en-us";
};

DeviceState& state() {
    static DeviceState s;
    return s;
}

bool anyInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // getifaddrs may list an interface without an address; reading its family would
        // dereference null.
        if (!i->ifa_addr) continue;
        int family = i->ifa_addr->sa_family;
        // IFF_UP says the interface is enabled, IFF_RUNNING that it is operational, so an enabled
        // port with no cable does not count. An interface is listed once per address, and its
        // link-layer entries fail the family test below.
        bool running = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
        up = running && !(i->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return up;
}

// What may reach xdg-open, itself a shell script: the characters of addresses
// without quotes, `$`, `;`, `|`, `(`, `)`, `<`, `>`, `*` or backslashes.
bool safeForLauncher(const std::string& url) {
    auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-._~:/?#[]@&+,=%").find(c) != std::string_view::npos;
    };
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    for (size_t i = 0; i < url.size(); ++i) {
        if (!allowed(url[i])) return false;
        // Both digits must exist before they are read: in "a%41" the index 1 + 2 is below the size
        // 4, while "a%4" has size 3 and is refused.
        if (url[i] == '%' && (i + 2 >= url.size() || !hex(url[i + 1]) || !hex(url[i + 2]))) return false;
    }
    return true;
}

bool launchBrowser(const std::string& url) {
    std::string program = "xdg-open";
    // The address travels as a single argument and no shell parses it here. The pointers borrow
    // from program and url, which both outlive the spawn call.
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number instead of setting errno. Zero means only that the
    // process was created, not that a page opened.
    if (rc != 0) {
        log::error("cannot start xdg-open to open " + addressForLog(url) + ": " + std::strerror(rc));
        return false;
    }
    // Reaped in the background so the browser launcher leaves no zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace

void Device::setServiceMode(ServiceMode mode) {
    state().mode = mode;
}
ServiceMode Device::serviceMode() {
    return state().mode;
}

bool Device::isNetworkReachable() {
    auto& s = state();
    if (s.reachabilityOverride) return *s.reachabilityOverride;
    if (auto setting = Settings::boolean("networkReachable")) return *setting;
    // The game asks every frame; the interface list changes far more slowly.
    auto now = std::chrono::steady_clock::now();
    // A scan made at 10.0 s still answers at 10.9 s; a call at 11.1 s scans again.
    if (!s.interfacesCheckedAt || now - *s.interfacesCheckedAt > std::chrono::seconds(1)) {
        s.interfaceUp = anyInterfaceUp();
        s.interfacesCheckedAt = now;
    }
    return s.interfaceUp;
}

void Device::setReachabilityOverride(std::optional<bool> reachable) {
    state().reachabilityOverride = reachable;
}

std::string Device::version() {
    return INKGUARD_VERSION;
}

std::string Device::packageId() {
    return Settings::string("packageId").value_or("com.inkguard.game");
}

bool Device::openUrl(const std::string& url) {
    std::string why;
    // Passing the parser also means the text starts with http or https, so xdg-open cannot mistake
    // it for an option.
    if (!parseHttpUrl(url, &why)) {
        log::error("refused to open \"" + addressForLog(url) + "\": " + why);
        return false;
    }
    if (!safeForLauncher(url)) {
        log::error("refused to open \"" + addressForLog(url) +
                   "\": it holds characters that are not allowed in an address");
        return false;
    }
    // Recorded before the launch, so an address stays in the list even when xdg-open fails to
    // start.
    state().opened.push_back(url);
    if (state().mode == ServiceMode::Recorded) return true;
    return launchBrowser(url);
}

const std::vector<std::string>& Device::openedUrls() {
    return state().opened;
}
void Device::clearOpenedUrls() {
    state().opened.clear();
}

void Device::setTargetFrameRate(int fps) {
    state().targetFrameRate = fps;
}
int Device::targetFrameRate() {
    return state().targetFrameRate;
}

void Device::setMultiTouchEnabled(bool on) {
    // Without an engine the request is dropped, not remembered for a later one.
    if (Engine::exists()) Engine::current().input.multiTouchEnabled = on;
}

bool Device::multiTouchEnabled() {
    return Engine::exists() && Engine::current().input.multiTouchEnabled;
}

void Device::setCulture(const std::string& name) {
    state().culture = name;
    // This covers C functions such as strtod and printf; C++ streams take their format from the
    // separate global std::locale, handled below.
    std::setlocale(LC_NUMERIC, "C");
    // Only the numeric facets: re-imposing the whole global locale would reset the C library's other
    // categories too.
    if (std::use_facet<std::numpunct<char>>(std::locale()).decimal_point() != '.')
        std::locale::global(std::locale(std::locale(), std::locale::classic(), std::locale::numeric));
}

const std::string& Device::culture() {
    return state().culture;
}

}  // namespace ink
