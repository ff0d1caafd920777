#include "platform/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <mutex>

namespace ink::log {
namespace {

// A worker thread (a kit's continuation) may log too, hence the atomic and the lock.
struct LogState {
    std::atomic<bool> enabled{true};
    std::mutex mutex;
    bool capture = false;
    std::vector<std::string> lines;
    std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("inkguard");
        l->set_level(spdlog::level::trace);  // the switch is the only gate
        return l;
    }();
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

void setEnabled(bool on) {
    state().enabled = on;
}
bool enabled() {
    return state().enabled;
}

void write(Level level, std::string_view line) {
    auto& s = state();
    if (!s.enabled) return;
    {
        std::lock_guard lock(s.mutex);
        if (s.capture) s.lines.emplace_back(line);
    }
    switch (level) {
        case Level::Debug:
            s.logger->debug(line);
            break;
        case Level::Info:
            s.logger->info(line);
            break;
        case Level::Warn:
            s.logger->warn(line);
            break;
        case Level::Error:
            s.logger->error(line);
            break;
    }
}

void setCapture(bool capture) {
    std::lock_guard lock(state().mutex);
    state().capture = capture;
}

const std::vector<std::string>& captured() {
    return state().lines;
}

void clearCaptured() {
    std::lock_guard lock(state().mutex);
    state().lines.clear();
}

}  // namespace ink::log
