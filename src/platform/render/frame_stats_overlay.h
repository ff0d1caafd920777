// The F3 overlay: frames per second and the last second's average and worst
// frame time per phase, in a small dark panel at the top left of the screen.
#pragma once

#include "platform/core/frame_stats.h"
#include "platform/render/draw_list.h"

namespace ink {

// Appends the panel; `pixelsPerPoint` scales it for high-density screens.
void drawFrameStatsOverlay(DrawList& out, const FrameSummary& lastSecond, float pixelsPerPoint = 1);

}  // namespace ink
