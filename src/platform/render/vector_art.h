// Vector art: sprites authored as data under resources/Art/ (circles, ellipses,
// rectangles, rounded rectangles, polygons and strokes with fills, outlines and
// gradients), tessellated into anti-aliased triangles and drawn through a
// DrawList with any transform and tint.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/render/smooth_mesh.h"

namespace ink {

struct ArtShapes;

// A picture in its own units (1 = one world unit for sprites). It keeps its
// shapes and tessellates them once per size class it is drawn at, so small
// things get few vertices and large ones stay smooth.
class VectorArt {
  public:
    explicit VectorArt(std::unique_ptr<const ArtShapes> shapes);
    ~VectorArt();
    VectorArt(const VectorArt&) = delete;
    VectorArt& operator=(const VectorArt&) = delete;

    std::string path;
    Vec2 min, max;  // bounds, outlines included

    // The mesh for drawing at `pixelsPerUnit` pixels per art unit, flattened to about a
    // quarter pixel there; built on first use per size class (half an octave) and kept.
    const SmoothMesh& meshFor(float pixelsPerUnit) const;
    size_t cachedMeshCount() const { return meshes_.size(); }

  private:
    std::unique_ptr<const ArtShapes> shapes_;
    mutable std::map<int, SmoothMesh> meshes_;  // by size class; map nodes never move
};

// Loads "Art/Rock" from resources/Art/Rock.json; nullptr (with the error logged) when missing or broken.
const VectorArt* loadVectorArt(const std::string& resourcePath);

// Builds art from its JSON; nullptr with every problem, as "file: json.path: what", in `errors`.
std::unique_ptr<VectorArt> buildVectorArt(const Json& doc, const std::string& file,
                                          std::vector<std::string>& errors);

// Appends the art's mesh for the scale of `toPixels` (local units to pixels), multiplied by `tint`.
void drawVectorArt(DrawList& out, const VectorArt& art, const Affine& toPixels, Color tint = {});

}  // namespace ink
