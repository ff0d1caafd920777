// The F3 overlay: frames per second and the last second's average and worst
// frame time per phase, in a small dark panel at the left edge, a fifth of the
// way down: below the row of buttons every scene keeps at the top, and above
// the controls of the middle and the bottom, so it hides none of them.
#pragma once

#include "platform/core/frame_stats.h"
#include "platform/render/draw_list.h"

namespace ink {

// Appends the panel on a screen `screenHeight` pixels high; `pixelsPerPoint`
// scales it for high-density screens.
void drawFrameStatsOverlay(DrawList& out, const FrameSummary& lastSecond, int screenHeight,
                           float pixelsPerPoint = 1);

}  // namespace ink
