// Vector art: sprites authored as data under resources/Art/ (circles, ellipses,
// rectangles, rounded rectangles, polygons and strokes with fills, outlines and
// gradients), tessellated once into anti-aliased triangles and drawn through a
// DrawList with any transform and tint. The smooth-mesh builders here also
// serve the line renderer.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/render/draw_list.h"

namespace ink {

// Triangles in local units whose edge vertices carry a fringe: at draw time each
// moves outwards by its fringe times the feather width in pixels and fades to
// clear there, so edges stay about one pixel soft at any scale.
struct SmoothMesh {
    std::vector<DrawVertex> vertices;  // every three make a triangle; local units, y up
    std::vector<Vec2> fringe;          // per vertex, in feather widths; zero inside the shape
    void clear() {
        vertices.clear();
        fringe.clear();
    }
};

// Fills a simple polygon (either winding, concave allowed) with the colour `paint`
// gives each point, and a fringe round its edge. With `finestEdge` above 0 the
// triangles are split, down to that size, wherever the paint bends (gradients).
void fillPolygon(SmoothMesh& mesh, std::span<const Vec2> outline, const std::function<Color(Vec2)>& paint,
                 float finestEdge = 0);

struct StrokePoint {
    Vec2 position;
    float width = 0.1f;  // full width, local units
    Color color{0, 0, 0, 1};
};

struct StrokeStyle {
    bool closed = false;
    int capVertices = 8;     // per half circle of a round end; 0 for a flat end
    int cornerVertices = 8;  // per half turn of a round join
};

// A polyline swept by a round pen: quads along the segments, round joins and
// ends. Repeated and non-finite points are skipped; fewer than two distinct
// points draw nothing.
void strokePolyline(SmoothMesh& mesh, std::span<const StrokePoint> points, const StrokeStyle& style);

// Appends the mesh, transformed by `toPixels` and multiplied by `tint`.
void drawSmoothMesh(DrawList& out, const SmoothMesh& mesh, const Affine& toPixels, Color tint = {},
                    float featherPx = 1.0f);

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
