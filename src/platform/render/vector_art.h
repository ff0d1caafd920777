// Vector art: sprites authored as data under resources/Art/ (circles, ellipses,
// rectangles, rounded rectangles, polygons and strokes with fills, outlines and
// gradients), tessellated into anti-aliased triangles and drawn through a
// DrawList with any transform and tint.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/render/smooth_mesh.h"

namespace ink {

// A tessellated picture in its own units (1 = one world unit for sprites).
struct VectorArt : SmoothMesh {
    std::string path;
    Vec2 min, max;  // bounds
};

// Loads "Art/Rock" from resources/Art/Rock.json; nullptr (with the error logged) when missing or broken.
const VectorArt* loadVectorArt(const std::string& resourcePath);

// Builds art from its JSON; nullptr with every problem, as "file: json.path: what", in `errors`.
std::unique_ptr<VectorArt> buildVectorArt(const Json& doc, const std::string& file,
                                          std::vector<std::string>& errors);

// Appends the art, transformed by `toPixels` (local units to pixels) and multiplied by `tint`.
void drawVectorArt(DrawList& out, const VectorArt& art, const Affine& toPixels, Color tint = {});

}  // namespace ink
