#include "platform/core/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace ink {

namespace {

// Taken while statics are set up, so start-up times count from (nearly) the process start.
const FrameStats::Clock::time_point kProcessStart = FrameStats::Clock::now();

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
    static const char* const names[] = {"logic", "physics", "animation", "render", "present"};
    return names[static_cast<size_t>(phase)];
}

FrameStats& FrameStats::instance() {
    static FrameStats stats;
    return stats;
}

void FrameStats::charge(Clock::time_point now) {
    frame_[static_cast<size_t>(phase_)] += secondsBetween(since_, now);
    since_ = now;
}

void FrameStats::beginFrame() {
    Clock::time_point now = Clock::now();
    if (secondStart_ == Clock::time_point{}) secondStart_ = now;
    inFrame_ = true;
    phase_ = FramePhase::Logic;
    since_ = now;
    frame_ = {};
}

FramePhase FrameStats::enter(FramePhase phase) {
    FramePhase was = phase_;
    if (inFrame_) charge(Clock::now());
    phase_ = phase;
    return was;
}

void FrameStats::endFrame() {
    if (!inFrame_) return;
    Clock::time_point now = Clock::now();
    charge(now);
    inFrame_ = false;
    second_.add(frame_);
    all_.add(frame_);
    run_ = all_.summary();
    if (secondsBetween(secondStart_, now) >= 1.0) {
        lastSecond_ = second_.summary();
        second_ = {};
        secondStart_ = now;
    }
}

void FrameStats::Span::add(const std::array<double, kFramePhaseCount>& frame) {
    double total = 0;
    for (size_t i = 0; i < kFramePhaseCount; ++i) {
        sum[i] += frame[i];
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
    s.worst = worst;
    s.worstTotal = worstTotal;
    if (frames == 0) return s;
    for (size_t i = 0; i < kFramePhaseCount; ++i) s.average[i] = sum[i] / frames;
    s.averageTotal = seconds / frames;
    return s;
}

void FrameStats::markStartup(const std::string& name) {
    for (auto& [n, t] : startup_)
        if (n == name) return;
    startup_.emplace_back(name, secondsBetween(kProcessStart, Clock::now()));
}

void FrameStats::setDrawPath(std::string path, std::string renderer) {
    drawPath_ = std::move(path);
    renderer_ = std::move(renderer);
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
    for (size_t i = 0; i < startup_.size(); ++i)
        out += (i ? ",\"" : "\"") + startup_[i].first + "\":" + ms(startup_[i].second);
    return out + "}}";
}

void FrameStats::reset() {
    *this = FrameStats();
}

}  // namespace ink
