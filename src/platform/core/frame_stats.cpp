/*
 * Splits each frame's time among phases and keeps running totals. beginFrame starts the clock,
 * enter and endFrame charge the time since the last switch to the phase then current, and endFrame
 * adds the finished frame to two spans, one for the current second and one for the whole run.
 * Start-up marks are kept apart under a mutex, since other threads may add them; the frame
 * counters take no lock. json reports the whole run and the marks.
 */
#include "platform/core/frame_stats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ink {

namespace {

// Taken while statics are set up, so start-up times count from (nearly) the process
// start. A launcher that timed the start itself (INKGUARD_LAUNCHED_AT: its steady
// clock in nanoseconds) moves the origin back to that moment, so the loading of
// shared libraries before main shows as "loader".
const FrameStats::Clock::time_point kStaticsReady = FrameStats::Clock::now();
const FrameStats::Clock::time_point kProcessStart = [] {
    const char* launched = std::getenv("INKGUARD_LAUNCHED_AT");
    if (!launched || !*launched) return kStaticsReady;
    char* end = nullptr;
    long long ns = std::strtoll(launched, &end, 10);
    FrameStats::Clock::time_point at{std::chrono::nanoseconds(ns)};
    // Text after the number, a time later than kStaticsReady or one ten seconds or more before it
    // falls back to kStaticsReady, so a stale or malformed value cannot stretch the start-up
    // times.
    return *end == '\0' && at <= kStaticsReady && kStaticsReady - at < std::chrono::seconds(10)
               ? at
               : kStaticsReady;
}();

double secondsBetween(FrameStats::Clock::time_point a, FrameStats::Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", seconds * 1000);
    return buf;
}

}  // namespace

const char* framePhaseName(FramePhase phase) {
    // Indexed by the enum's value, so the order must match FramePhase.
    static const char* const names[] = {"logic", "physics", "animation", "render", "present"};
    return names[static_cast<size_t>(phase)];
}

FrameStats& FrameStats::instance() {
    static FrameStats stats;
    // A static's initialiser runs once, before any caller gets the object, so the loader mark
    // comes first and needs no lock. It is not made again after reset.
    static const bool loaderMarked = [] {
        if (kProcessStart != kStaticsReady)
            stats.startup_.emplace_back("loader", secondsBetween(kProcessStart, kStaticsReady));
        return true;
    }();
    (void)loaderMarked;
    return stats;
}

void FrameStats::charge(Clock::time_point now) {
    // Moving since_ up to now leaves no gap or overlap: with Render entered at 3 ms, Logic at 8 ms
    // and the end at 10 ms, logic gets 3 + 2 and render 5.
    frame_[static_cast<size_t>(phase_)] += secondsBetween(since_, now);
    since_ = now;
}

void FrameStats::beginFrame() {
    Clock::time_point now = Clock::now();
    if (secondStart_ == Clock::time_point{}) secondStart_ = now;
    inFrame_ = true;
    phase_ = FramePhase::Logic;
    since_ = frameStart_ = now;
    frame_ = {};
}

FramePhase FrameStats::enter(FramePhase phase) {
    FramePhase was = phase_;
    // Charged before phase_ changes, or the elapsed time would go to the new phase. Between frames
    // nothing is charged.
    if (inFrame_) charge(Clock::now());
    phase_ = phase;
    return was;
}

void FrameStats::endFrame() {
    if (!inFrame_) return;
    Clock::time_point now = Clock::now();
    charge(now);
    inFrame_ = false;
    second_.add(frame_, frameStart_, now);
    all_.add(frame_, frameStart_, now);
    run_ = all_.summary();
    // Checked only as a frame ends, so a window holds whole frames and may run past one second.
    if (secondsBetween(secondStart_, now) >= 1.0) {
        lastSecond_ = second_.summary();
        second_ = {};
        secondStart_ = now;
    }
}

void FrameStats::Span::add(const std::array<double, kFramePhaseCount>& frame, Clock::time_point start,
                           Clock::time_point end) {
    if (frames == 0) firstStart = start;
    lastEnd = end;
    double total = 0;
    for (size_t i = 0; i < kFramePhaseCount; ++i) {
        sum[i] += frame[i];
        // Each phase keeps its own worst, possibly from different frames: logic 2 and render 6,
        // then 5 and 1, give worsts of 5 and 6 but a worstTotal of 8.
        worst[i] = std::max(worst[i], frame[i]);
        total += frame[i];
    }
    ++frames;
    seconds += total;
    worstTotal = std::max(worstTotal, total);
}

FrameSummary FrameStats::Span::summary() const {
    FrameSummary s;
    s.frames = frames;
    s.seconds = seconds;
    // Two 4 ms frames starting 16 ms apart give 8 ms in seconds but 20 ms here, hence 100 fps.
    s.wallSeconds = frames > 0 ? secondsBetween(firstStart, lastEnd) : 0;
    s.worst = worst;
    s.worstTotal = worstTotal;
    // Leaves the averages at zero rather than dividing by no frames.
    if (frames == 0) return s;
    for (size_t i = 0; i < kFramePhaseCount; ++i) s.average[i] = sum[i] / frames;
    s.averageTotal = seconds / frames;
    return s;
}

void FrameStats::markStartup(const std::string& name) {
    // Held across the search and the append, so two threads cannot both add one name; the first
    // mark stands.
    std::lock_guard lock(startupLock_);
    for (auto& [n, t] : startup_)
        if (n == name) return;
    startup_.emplace_back(name, secondsBetween(kProcessStart, Clock::now()));
}

void FrameStats::setDrawPath(std::string path, std::string renderer) {
    drawPath_ = std::move(path);
    renderer_ = std::move(renderer);
}

std::vector<std::pair<std::string, double>> FrameStats::startup() const {
    std::lock_guard lock(startupLock_);
    return startup_;
}

bool FrameStats::startupMarked(const std::string& name) const {
    std::lock_guard lock(startupLock_);
    return std::any_of(startup_.begin(), startup_.end(),
                       [&](const auto& mark) { return mark.first == name; });
}

std::string FrameStats::json() const {
    // Driver names are free text: keep them inside their quotes.
    auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char ch : text)
            if (ch == '"' || ch == '\\')
                out += '\\', out += ch;
            else if (static_cast<unsigned char>(ch) >= 0x20)
                out += ch;
        return out + "\"";
    };
    auto phases = [](const std::array<double, kFramePhaseCount>& v, double total) {
        std::string out = "{";
        for (size_t i = 0; i < kFramePhaseCount; ++i)
            out += std::string("\"") + framePhaseName(static_cast<FramePhase>(i)) + "\":" + ms(v[i]) + ",";
        return out + "\"total\":" + ms(total) + "}";
    };
    char fps[32];
    std::snprintf(fps, sizeof fps, "%.1f", run_.fps());
    std::string out = "{\"frames\":" + std::to_string(run_.frames) + ",\"fps\":" + fps +
                      ",\"drawPath\":" + quoted(drawPath_) + ",\"renderer\":" + quoted(renderer_) +
                      ",\"averageMs\":" + phases(run_.average, run_.averageTotal) +
                      ",\"worstMs\":" + phases(run_.worst, run_.worstTotal) + ",\"startupMs\":{";
    // A copy, so the lock is free again before the text is built.
    const auto marks = startup();
    for (size_t i = 0; i < marks.size(); ++i)
        out += (i ? ",\"" : "\"") + marks[i].first + "\":" + ms(marks[i].second);
    return out + "}}";
}

void FrameStats::reset() {
    std::lock_guard lock(startupLock_);
    startup_.clear();
    inFrame_ = false;
    phase_ = FramePhase::Logic;
    // A zero secondStart_ makes the next beginFrame open a new window.
    since_ = secondStart_ = {};
    frame_ = {};
    second_ = all_ = {};
    lastSecond_ = run_ = {};
    drawPath_ = renderer_ = "none";
}

}  // namespace ink
