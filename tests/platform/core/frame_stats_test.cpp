#include "platform/core/frame_stats.h"

#include <gtest/gtest.h>

#include <thread>

namespace ink {
namespace {

// A paced loop sleeps between frames: its frame rate counts the sleeps, or a
// game held at 300 frames a second would read as the rate its work alone allows.
TEST(FrameStatsTest, FramesPerSecondCountTheTimeBetweenFrames) {
    FrameStats& stats = FrameStats::instance();
    stats.reset();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stats.beginFrame();
        stats.endFrame();
    }
    const FrameSummary run = stats.wholeRun();
    EXPECT_EQ(run.frames, 3);
    EXPECT_GE(run.wallSeconds, 0.04);
    EXPECT_LE(run.fps(), 3 / 0.04);
    EXPECT_LT(run.seconds, run.wallSeconds) << "the phases leave the sleeps out";
    stats.reset();
}

}  // namespace
}  // namespace ink
