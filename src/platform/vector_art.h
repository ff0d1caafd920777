// Vector art: sprites authored as data under resources/Art/ (circles, ellipses,
// rectangles, rounded rectangles, polygons and strokes with fills, outlines and
// gradients), tessellated once into anti-aliased triangles and drawn through a
// DrawList with any transform and tint.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/draw_list.h"

namespace ink {

// A tessellated picture in its own units (1 = one world unit for sprites).
struct VectorArt {
    std::string path;
    std::vector<DrawVertex> vertices;  // triangles, local units, y up
    Vec2 min, max;                     // bounds
};

// Loads "Art/Rock" from resources/Art/Rock.json; nullptr (with the error logged) when missing or broken.
const VectorArt* loadVectorArt(const std::string& resourcePath);

// Appends the art, transformed by `toPixels` (local units to pixels) and multiplied by `tint`.
void drawVectorArt(DrawList& out, const VectorArt& art, const Affine& toPixels, Color tint = {});

}  // namespace ink
