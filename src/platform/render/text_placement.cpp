/*
 * Turns a text item into a cache key and a position, so that a backend can lay a text out once and
 * reuse its pixels. The key covers what shapes the picture; where the picture sits and how opaque
 * its fill is are worked out apart from it, so moving or fading a text keeps its key.
 */
#include "platform/render/text_placement.h"

#include <cmath>
#include <cstdint>

#include "platform/render/text_renderer.h"

namespace ink {

namespace {

unsigned char toByte(float v) {
    return static_cast<unsigned char>(clamp01(v) * 255 + 0.5f);
}

// A span of 0 makes `start` an anchor: with start 100 and size 40, Start gives 100, Center 80 and
// End 60.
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
    auto rgb = [](Color c) {
        return std::uint32_t{toByte(c.r)} << 16 | std::uint32_t{toByte(c.g)} << 8 | toByte(c.b);
    };
    // The sizes as the picture is drawn: in whole pixels. Raw bytes, not formatted:
    // every text asks for its key every frame.
    const std::uint32_t fields[] = {static_cast<std::uint32_t>(fontPixels(s.sizePx)),
                                    s.bold ? 1u : 0u,
                                    static_cast<std::uint32_t>(s.horizontal),
                                    rgb(s.color),
                                    static_cast<std::uint32_t>(outlinePixels(s)),
                                    rgb(s.outlineColor) << 8 | toByte(s.outlineColor.a),
                                    s.wrap ? static_cast<std::uint32_t>(std::lround(item.box.w)) : 0u};
    // The fields take a fixed 28 bytes in front, so the text needs no separator and cannot be
    // mistaken for them.
    std::string key(reinterpret_cast<const char*>(fields), sizeof fields);
    return key += item.text;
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
