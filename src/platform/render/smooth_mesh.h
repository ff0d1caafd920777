// Smooth meshes: anti-aliased triangles in local units whose edge vertices carry
// a fringe that the draw widens to about one pixel at any scale. Builders for
// filled polygons and round-pen polylines (vector art and the line renderer).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/render/draw_list.h"

namespace ink {

// Triangles in local units whose edge vertices carry a fringe: at draw time each
// moves outwards by its fringe times the feather width in pixels and fades to
// clear there, so edges stay about one pixel soft at any scale.
struct SmoothMesh {
    std::vector<DrawVertex> vertices;  // every three make a triangle, unless indexed; local units, y up
    std::vector<Vec2> fringe;          // per vertex, in feather widths; zero inside the shape
    std::vector<int> indices;          // when set, every three name a triangle's vertices
    // Set by keep(): a mesh that never changes again, known by this number, with
    // its extent (positions, and the longest fringe in feather widths). A copy is
    // a mesh of its own, free to change, so it starts without one.
    struct Identity {
        std::uint64_t value = 0;
        Identity() = default;
        Identity(const Identity&) {}
        Identity& operator=(const Identity&) {
            value = 0;
            return *this;
        }
    } identity;
    Vec2 lowest, highest;
    float longestFringe = 0;
    void clear() {
        vertices.clear();
        fringe.clear();
        indices.clear();
        identity.value = 0;
    }
};

// Marks a finished mesh as one that will not change while anything draws it (art
// meshes): frames then tell its pieces apart by this and their transform alone,
// and may place its vertices only when a piece is drawn.
void keep(SmoothMesh& mesh);

// A mesh made from kept ones by a recipe (cut, recoloured), made again only when
// the recipe changes, and kept itself.
class DerivedMesh {
  public:
    // `recipe` names all the result depends on, its sources' identities included.
    const SmoothMesh& get(std::uint64_t recipe, const std::function<void(SmoothMesh&)>& make);

  private:
    std::uint64_t recipe_ = 0;
    SmoothMesh mesh_;
};

// Shares the vertices the builders repeat (equal in every field) through indices:
// the same triangles, about a third of the vertices to transform and send.
void weld(SmoothMesh& mesh);

// Fills a simple polygon (either winding, concave allowed) with the colour `paint`
// gives each point, and a fringe round its edge. With `finestEdge` above 0 the
// triangles are split, down to that size, wherever the paint bends (gradients).
// Without `edgeFringe` the edge stays hard, for a fill whose edge an outline covers.
void fillPolygon(SmoothMesh& mesh, std::span<const Vec2> outline, const std::function<Color(Vec2)>& paint,
                 float finestEdge = 0, bool edgeFringe = true);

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

// Pixels per local unit along the longer axis of `toPixels`: what a mesh's detail must suit.
float pixelScale(const Affine& toPixels);

// Appends the mesh as a piece of its own, transformed by `toPixels` and multiplied by `tint`.
void drawSmoothMesh(DrawList& out, const SmoothMesh& mesh, const Affine& toPixels, Color tint = {},
                    float featherPx = 1.0f);

// A triangles item's vertices in pixels and the indices over them: its own, or for
// an unplaced piece its mesh's, placed into `scratch`.
std::span<const DrawVertex> pieceVertices(const DrawItem& item, std::vector<DrawVertex>& scratch);
std::span<const int> pieceIndices(const DrawItem& item);

}  // namespace ink
