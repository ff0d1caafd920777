/*
 * Sends log lines to a colored stderr logger and, while capture is on, also keeps them in memory
 * for reading back.
 */
#include "platform/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace ink::log {
namespace {

struct LogState {
    bool enabled = true;
    bool capture = false;
    std::vector<std::string> lines;
    std::shared_ptr<spdlog::logger> logger = spdlog::stderr_color_mt("inkguard");
};

LogState& state() {
    // Built on first use, which registers the logger name once; spdlog throws on a second
    // registration of the same name.
    static LogState s;
    return s;
}

}  // namespace

void setEnabled(bool on) { state().enabled = on; }
bool enabled() { return state().enabled; }

void write(Level level, std::string_view line) {
    auto& s = state();
    if (!s.enabled) return;
    // Kept ahead of the logger's own level filter, so a line it drops is still captured.
    if (s.capture) s.lines.emplace_back(line);
    switch (level) {
        case Level::Debug: s.logger->debug(line); break;
        case Level::Info: s.logger->info(line); break;
        case Level::Warn: s.logger->warn(line); break;
        case Level::Error: s.logger->error(line); break;
    }
}

void setCapture(bool capture) { state().capture = capture; }
const std::vector<std::string>& captured() { return state().lines; }
void clearCaptured() { state().lines.clear(); }

}  // namespace ink::log
