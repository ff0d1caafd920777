#include "platform/render/text_placement.h"

#include <cmath>
#include <cstdio>

#include "platform/render/text_renderer.h"

namespace ink {

namespace {

unsigned char toByte(float v) {
    return static_cast<unsigned char>(clamp01(v) * 255 + 0.5f);
}

float aligned(TextAlign a, float start, float span, float size) {
    switch (a) {
        case TextAlign::Start:
            return start;
        case TextAlign::End:
            return start + span - size;
        case TextAlign::Center:
            break;
    }
    return start + (span - size) * 0.5f;
}

}  // namespace

std::string textKey(const DrawItem& item) {
    const TextStyle& s = item.style;
    char buf[160];
    int wrapWidth = s.wrap ? static_cast<int>(std::lround(item.box.w)) : 0;
    // The sizes as the picture is drawn: in whole pixels.
    std::snprintf(buf, sizeof buf, "%d|%d|%d|%02x%02x%02x|%d|%02x%02x%02x%02x|%d|", fontPixels(s.sizePx),
                  s.bold ? 1 : 0, static_cast<int>(s.horizontal), toByte(s.color.r), toByte(s.color.g),
                  toByte(s.color.b), outlinePixels(s), toByte(s.outlineColor.r), toByte(s.outlineColor.g),
                  toByte(s.outlineColor.b), toByte(s.outlineColor.a), wrapWidth);
    return buf + item.text;
}

TextCorner textCorner(const DrawItem& item, int w, int h) {
    return {static_cast<int>(
                std::lround(aligned(item.style.horizontal, item.box.x, item.box.w, static_cast<float>(w)))),
            static_cast<int>(
                std::lround(aligned(item.style.vertical, item.box.y, item.box.h, static_cast<float>(h))))};
}

unsigned char textAlpha(const DrawItem& item) {
    return toByte(item.style.color.a);
}

}  // namespace ink
