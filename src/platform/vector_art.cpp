#include "platform/vector_art.h"

namespace ink {

const VectorArt* loadVectorArt(const std::string&) { return nullptr; }

void drawVectorArt(DrawList&, const VectorArt&, const Affine&, Color) {}

Vec2 measureText(const std::string& utf8, const TextStyle& style, float) {
    return {style.sizePx * 0.55f * static_cast<float>(utf8.size()), style.sizePx * 1.2f};
}

}  // namespace ink
