/*
 * Breaks each shape into triangles of one colour and passes them to the draw list. Boxes, outlines
 * and segments all end in fillQuad, while a disc is its own fan of triangles.
 */
#include "app/flat_shapes.h"

#include <cmath>

namespace ink {

// Corners must follow the outline in order, because the quad is split along a to c.
void fillQuad(DrawList& out, Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color col) {
    const DrawVertex v[6] = {{a, col, {}}, {b, col, {}}, {c, col, {}},
                             {a, col, {}}, {c, col, {}}, {d, col, {}}};
    out.triangles(v);
}

void fillBox(DrawList& out, PixelRect r, Color c) {
    fillQuad(out, {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}, c);
}

void outlineBox(DrawList& out, PixelRect r, float w, Color c) {
    // The top and bottom bands include the corners and the side bands stop short of them, so a
    // translucent colour is not blended twice.
    fillBox(out, {r.x - w, r.y - w, r.w + 2 * w, w}, c);
    fillBox(out, {r.x - w, r.y + r.h, r.w + 2 * w, w}, c);
    fillBox(out, {r.x - w, r.y, w, r.h}, c);
    fillBox(out, {r.x + r.w, r.y, w, r.h}, c);
}

void fillSegment(DrawList& out, Vec2 a, Vec2 b, float width, Color c) {
    Vec2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Avoids dividing by a length of nearly zero; such a segment draws nothing.
    if (len < 1e-4f) return;
    Vec2 n{-d.y / len * width / 2, d.x / len * width / 2};
    fillQuad(out, a + n, b + n, b - n, a - n, c);
}

void fillDisc(DrawList& out, Vec2 centre, float radius, Color c) {
    constexpr int kSides = 20;
    for (int i = 0; i < kSides; ++i) {
        float a0 = 6.2831853f * i / kSides, a1 = 6.2831853f * (i + 1) / kSides;
        const DrawVertex v[3] = {{centre, c, {}},
                                 {centre + Vec2{std::cos(a0), std::sin(a0)} * radius, c, {}},
                                 {centre + Vec2{std::cos(a1), std::sin(a1)} * radius, c, {}}};
        out.triangles(v);
    }
}

}  // namespace ink
