#include "platform/render/frame_stats_overlay.h"

#include <cstdio>
#include <string>

namespace ink {

namespace {

void panel(DrawList& out, PixelRect r, Color c) {
    const DrawVertex v[6] = {
        {{r.x, r.y}, c, {}}, {{r.x + r.w, r.y}, c, {}},       {{r.x + r.w, r.y + r.h}, c, {}},
        {{r.x, r.y}, c, {}}, {{r.x + r.w, r.y + r.h}, c, {}}, {{r.x, r.y + r.h}, c, {}}};
    out.triangles(v);
}

}  // namespace

// How far down the panel starts, as a share of the screen: the top bar of
// buttons and the level's line of text under it end above this at any shape
// the play area takes (portrait down to three by four).
constexpr float kPanelTop = 0.2f;

void drawFrameStatsOverlay(DrawList& out, const FrameSummary& s, int screenHeight, float pixelsPerPoint) {
    const float line = 15 * pixelsPerPoint, pad = 6 * pixelsPerPoint, width = 220 * pixelsPerPoint;
    const float top = kPanelTop * static_cast<float>(screenHeight);
    TextStyle style;
    style.sizePx = 12 * pixelsPerPoint;
    style.color = {1, 1, 1, 1};
    style.wrap = false;
    panel(out, {pad, top, width, line * (kFramePhaseCount + 2) + pad * 2}, {0.05f, 0.06f, 0.1f, 0.72f});
    float y = top + pad;
    // Proportional digits: each column is its own right-aligned box.
    auto row = [&](const std::string& name, const std::string& average, const std::string& worst) {
        const float x = pad * 2, inner = width - pad * 2;
        style.horizontal = TextAlign::Start;
        out.text(name, {x, y, inner * 0.4f, line}, style);
        style.horizontal = TextAlign::End;
        out.text(average, {x + inner * 0.4f, y, inner * 0.3f, line}, style);
        out.text(worst, {x + inner * 0.7f, y, inner * 0.3f - pad, line}, style);
        y += line;
    };
    auto ms = [](double seconds) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", seconds * 1000);
        return std::string(buf);
    };
    char fps[32];
    std::snprintf(fps, sizeof fps, "%.0f fps", s.fps());
    style.bold = true;
    row(fps, "average", "worst");
    style.bold = false;
    for (size_t i = 0; i < kFramePhaseCount; ++i)
        row(framePhaseName(static_cast<FramePhase>(i)), ms(s.average[i]), ms(s.worst[i]));
    style.bold = true;
    row("frame, ms", ms(s.averageTotal), ms(s.worstTotal));
}

}  // namespace ink
