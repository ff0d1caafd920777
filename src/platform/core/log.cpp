/*
 * Sends engine log lines to stderr through one spdlog logger. The functions share one LogState:
 * write drops its line while the switch is off, but problem ignores the switch and can also append
 * to a file. The mutex guards the capture buffer and the problem file's path; the switch is
 * atomic, so a muted write returns without taking the lock.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace ink::log {
namespace {

// A worker thread (a kit's continuation) may log too, hence the atomic and the lock.
struct LogState {
    std::atomic<bool> enabled{true};
    std::mutex mutex;
    bool capture = false;
    std::string problemFile;
    std::vector<std::string> lines;
    std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("inkguard");
        l->set_level(spdlog::level::trace);  // the switch is the only gate
        return l;
    }();
};

// Built on first use, and once even when threads race for it: spdlog throws if the same logger
// name is registered twice.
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

void problem(std::string_view line) {
    auto& s = state();
    // Held to the end, so two threads cannot both rename; the second would replace the old lines
    // in ".1" with the fresh file.
    std::lock_guard lock(s.mutex);
    if (s.capture) s.lines.emplace_back(line);
    s.logger->warn(line);
    if (s.problemFile.empty()) return;
    struct stat st {};
    // Checked before the append: at 262144 bytes the file still grows, at 262145 it is renamed
    // first. An absent file fails lstat and skips the rename.
    if (::lstat(s.problemFile.c_str(), &st) == 0 && st.st_size > static_cast<off_t>(kMaxProblemFileBytes))
        std::rename(s.problemFile.c_str(), (s.problemFile + ".1").c_str());
    int fd = ::open(s.problemFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;  // nowhere else to say it: stderr has it
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &utc);
    std::string text = stamp + std::string(line) + '\n';
    [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

void setProblemFile(const std::string& path) {
    std::lock_guard lock(state().mutex);
    state().problemFile = path;
}

void setCapture(bool capture) {
    std::lock_guard lock(state().mutex);
    state().capture = capture;
}

std::vector<std::string> captured() {
    std::lock_guard lock(state().mutex);
    return state().lines;
}

void clearCaptured() {
    std::lock_guard lock(state().mutex);
    state().lines.clear();
}

}  // namespace ink::log
