// Where frame time goes: every moment of a frame belongs to one phase (logic,
// physics, animation, render, present), measured on the wall clock and summed
// per second, plus the start-up phases from the process start to the first
// drawn frame. Read by the F3 overlay and the --frame-stats line.
#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace ink {

enum class FramePhase { Logic, Physics, Animation, Render, Present };
inline constexpr size_t kFramePhaseCount = 5;
const char* framePhaseName(FramePhase phase);

// Seconds per phase of a span of frames: the average frame and the worst one.
struct FrameSummary {
    int frames = 0;
    double seconds = 0;      // wall time the frames took, sleeps left out
    double wallSeconds = 0;  // from the first frame's start to the last one's end, sleeps in
    std::array<double, kFramePhaseCount> average{}, worst{};
    double averageTotal = 0, worstTotal = 0;
    double fps() const { return wallSeconds > 0 ? frames / wallSeconds : 0; }
};

class FrameStats {
  public:
    using Clock = std::chrono::steady_clock;
    static FrameStats& instance();

    // A frame runs from beginFrame to endFrame, in Logic unless a phase says otherwise.
    void beginFrame();
    void endFrame();
    // Moves the clock to `phase` and returns the phase it was in, for a scoped switch.
    FramePhase enter(FramePhase phase);

    // Closed each second of wall time; what the overlay shows.
    const FrameSummary& lastSecond() const { return lastSecond_; }
    const FrameSummary& wholeRun() const { return run_; }

    // Start-up: the time since the process started, under a name, once per name.
    // Work done in the background marks its end from its own thread.
    void markStartup(const std::string& name);
    // The marks in the order they were made.
    std::vector<std::pair<std::string, double>> startup() const;
    bool startupMarked(const std::string& name) const;

    // How frames reach the screen: "raster" (our rasteriser) or "gpu", and on what renderer.
    void setDrawPath(std::string path, std::string renderer);

    // {"frames":..,"fps":..,"drawPath":..,"renderer":..,"averageMs":{..},"worstMs":{..},
    // "startupMs":{..}} on one line.
    std::string json() const;
    void reset();

  private:
    struct Span {
        int frames = 0;
        double seconds = 0;
        Clock::time_point firstStart, lastEnd;
        std::array<double, kFramePhaseCount> sum{}, worst{};
        double worstTotal = 0;
        void add(const std::array<double, kFramePhaseCount>& frame, Clock::time_point start,
                 Clock::time_point end);
        FrameSummary summary() const;
    };
    void charge(Clock::time_point now);

    bool inFrame_ = false;
    FramePhase phase_ = FramePhase::Logic;
    Clock::time_point since_, frameStart_;
    std::array<double, kFramePhaseCount> frame_{};
    Clock::time_point secondStart_;
    Span second_, all_;
    FrameSummary lastSecond_, run_;
    mutable std::mutex startupLock_;
    std::vector<std::pair<std::string, double>> startup_;
    std::string drawPath_ = "none", renderer_ = "none";
};

// Charges the enclosing code to `phase`, then returns to the phase before it.
class FramePhaseScope {
  public:
    explicit FramePhaseScope(FramePhase phase) : previous_(FrameStats::instance().enter(phase)) {}
    ~FramePhaseScope() { FrameStats::instance().enter(previous_); }
    FramePhaseScope(const FramePhaseScope&) = delete;
    FramePhaseScope& operator=(const FramePhaseScope&) = delete;

  private:
    FramePhase previous_;
};

}  // namespace ink
