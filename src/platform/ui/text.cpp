/*
 * Draws a label into its rectangle and measures how much room it needs. drawUi turns canvas units
 * into pixels, lets fittedSizePx pick a smaller size when bestFit is on, hands the text to the
 * draw list and then adds a blinking caret. The alignment enum is split into a column and a row,
 * which serve both the text style and the caret's place.
 */
#include "platform/ui/text.h"

#include <cmath>

#include "platform/core/engine.h"

namespace ink {

namespace {

constexpr const char* kAnchors[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr float kCaretBlinkSeconds = 0.53f;

// Screen space runs top to bottom, so "upper" is the start.
TextAlign horizontalOf(TextAnchor a) {
    // The enum runs row by row, three to a row: MiddleRight is 5, so 5 % 3 = 2 is the end of the
    // line and 5 / 3 = 1 the middle row. Reordering it, or TextAlign, breaks both casts.
    return static_cast<TextAlign>(static_cast<int>(a) % 3);
}
TextAlign verticalOf(TextAnchor a) {
    return static_cast<TextAlign>(static_cast<int>(a) / 3);
}

float placeAlong(TextAlign a, float start, float length, float content) {
    switch (a) {
        case TextAlign::Start:
            return start;
        case TextAlign::Center:
            return start + (length - content) / 2;
        case TextAlign::End:
            return start + length - content;
    }
    return start;
}

}  // namespace

std::span<const char* const> enumNames(TextAnchor) {
    return kAnchors;
}

void Text::describe(ComponentFields& f) {
    UiGraphic::describe(f);
    f.field("text", &Text::text);
    f.field("fontSize", &Text::fontSize);
    f.field("alignment", &Text::alignment);
    f.field("bold", &Text::bold);
    f.field("wrap", &Text::wrap);
    f.field("outline", &Text::outline);
    f.field("outlineColor", &Text::outlineColor);
    f.field("bestFit", &Text::bestFit);
}

TextStyle Text::styleFor(const UiDrawContext& ctx, float sizePx) const {
    TextStyle s;
    s.sizePx = sizePx;
    s.color = ctx.shade(color_);
    s.horizontal = horizontalOf(alignment);
    s.vertical = verticalOf(alignment);
    s.bold = bold;
    s.wrap = wrap;
    s.outlinePx = outline * ctx.pixelsPerUnit;
    s.outlineColor = ctx.shade(outlineColor);
    return s;
}

float Text::fittedSizePx(const TextStyle& style, const PixelRect& box) {
    if (text == fitText_ && box.w == fitBoxW_ && box.h == fitBoxH_ && style.sizePx == fitWanted_)
        return fitResult_;
    fitText_ = text;
    fitBoxW_ = box.w;
    fitBoxH_ = box.h;
    fitWanted_ = style.sizePx;
    TextStyle s = style;
    float smallest = style.sizePx / 2;
    // Each try is 8% smaller: 40 is measured down to about 20.5, and when that is still too big
    // the next step, 18.9, is raised to the floor of 20 unmeasured.
    for (; s.sizePx > smallest; s.sizePx *= 0.92f) {
        Vec2 need = measureText(text, s, wrap ? box.w : 0);
        if (need.x <= box.w + 0.5f && need.y <= box.h + 0.5f) break;
    }
    fitResult_ = std::max(s.sizePx, smallest);
    return fitResult_;
}

void Text::drawUi(DrawList& out, const UiDrawContext& ctx) {
    UiRect px = ctx.rect.transformed(ctx.toPixels);
    PixelRect box{px.min.x, px.min.y, px.size().x, px.size().y};
    TextStyle style = styleFor(ctx, fontSize * ctx.pixelsPerUnit);
    if (bestFit && !text.empty()) style.sizePx = fittedSizePx(style, box);
    out.text(text, box, style);
    if (!showCaret || ctx.flat) return;
    double now = Engine::exists() ? Engine::current().time.realtimeSinceStartup : 0;
    // The caret shows for the first 0.53 s of each 1.06 s.
    if (std::fmod(now, 2.0 * kCaretBlinkSeconds) >= kCaretBlinkSeconds) return;
    // Empty text borrows a bar's height for the caret but counts as zero wide.
    Vec2 line = measureText(text.empty() ? "|" : text, style);
    float width = text.empty() ? 0 : line.x;
    float x = placeAlong(style.horizontal, box.x, box.w, width) + width + style.sizePx * 0.06f;
    float y = placeAlong(style.vertical, box.y, box.h, line.y);
    float w = std::max(2.0f, style.sizePx * 0.08f), top = y + line.y * 0.12f, bottom = y + line.y * 0.88f;
    DrawVertex q[6] = {{{x, top}, style.color, {}},        {{x + w, top}, style.color, {}},
                       {{x + w, bottom}, style.color, {}}, {{x, top}, style.color, {}},
                       {{x + w, bottom}, style.color, {}}, {{x, bottom}, style.color, {}}};
    out.triangles(q);
}

Vec2 Text::preferredSize(float maxWidth) const {
    TextStyle s;
    // With fontSize passed unscaled as the pixel size, the result comes out in canvas units.
    s.sizePx = fontSize;
    s.bold = bold;
    s.wrap = maxWidth > 0;
    return measureText(text, s, maxWidth);
}

}  // namespace ink
