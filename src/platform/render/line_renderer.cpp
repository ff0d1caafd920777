/*
 * Turns a list of points into a stroked mesh, built lazily. Setters only raise a flag; mesh()
 * checks it and compares the public look fields with a copy from the last build, so those fields
 * can be assigned directly. draw() gets its triangles through mesh().
 */
#include "platform/render/line_renderer.h"

#include "platform/core/registry.h"

namespace ink {

void LineRenderer::setPositionCount(int count) {
    // A negative count empties the line.
    positions_.resize(static_cast<size_t>(std::max(0, count)));
    pointsChanged_ = true;
}

Vec3 LineRenderer::getPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[static_cast<size_t>(index)] : Vec3{};
}

void LineRenderer::setPosition(int index, Vec3 position) {
    if (index < 0 || index >= positionCount()) return;
    positions_[static_cast<size_t>(index)] = position;
    pointsChanged_ = true;
}

void LineRenderer::setPositions(std::span<const Vec3> positions) {
    positions_.assign(positions.begin(), positions.end());
    pointsChanged_ = true;
}

const SmoothMesh& LineRenderer::mesh() {
    // useWorldSpace is no part of the look, since it only alters the matrix in draw(). A new field
    // that shapes the mesh must join Look, or changing it would leave the old mesh in use.
    Look now = look();
    if (!pointsChanged_ && now == built_) return mesh_;
    pointsChanged_ = false;
    built_ = now;
    mesh_.clear();
    // Width and colour follow the distance along the line, so uneven sampling does not show.
    std::vector<float> along(positions_.size(), 0);
    // Distances ignore z. Points (0,0), (3,0), (3,1) give 0, 3, 4, so the middle one has t = 0.75
    // and, with widths 0.12 to 0.1, is 0.105 wide.
    for (size_t i = 1; i < positions_.size(); ++i)
        along[i] = along[i - 1] + distance(positions_[i - 1].xy(), positions_[i].xy());
    float total = positions_.empty() ? 0 : along.back();
    std::vector<StrokePoint> points(positions_.size());
    for (size_t i = 0; i < positions_.size(); ++i) {
        // A single point, or points all in one place, have no length; t stays 0 and the start look
        // is used.
        float t = total > 0 ? along[i] / total : 0;
        points[i] = {positions_[i].xy(), startWidth + (endWidth - startWidth) * t,
                     lerp(startColor, endColor, t)};
    }
    strokePolyline(mesh_, points, {loop, numCapVertices, numCornerVertices});
    keep(mesh_);  // until the next change of points or look
    return mesh_;
}

void LineRenderer::draw(DrawList& out, const RenderView& view) {
    const SmoothMesh& m = mesh();
    if (m.vertices.empty()) return;
    drawSmoothMesh(out, m,
                   useWorldSpace ? view.worldToPixels : view.worldToPixels * gameObject()->worldMatrix());
}

void LineRenderer::describe(ComponentFields& f) {
    Drawable::describe(f);
    f.field("positions", &LineRenderer::positions_);
    f.field("startWidth", &LineRenderer::startWidth);
    f.field("endWidth", &LineRenderer::endWidth);
    f.field("startColor", &LineRenderer::startColor);
    f.field("endColor", &LineRenderer::endColor);
    f.field("useWorldSpace", &LineRenderer::useWorldSpace);
    f.field("loop", &LineRenderer::loop);
    f.field("numCapVertices", &LineRenderer::numCapVertices);
    f.field("numCornerVertices", &LineRenderer::numCornerVertices);
}

}  // namespace ink
