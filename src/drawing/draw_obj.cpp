/*
 * Rebuilds a hint line from the object's child markers. Load empties the old points first, so it
 * can be run again after markers change, then gathers the active children and turns their
 * positions into line vertices.
 */
#include "drawing/draw_obj.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/line_renderer.h"

namespace ink {

void DrawObj::describe(ComponentFields& f) {
    f.field("drawPoint", &DrawObj::drawPoint)
        .field("line", &DrawObj::line)
        .field("pointsList", &DrawObj::pointsList);
    f.method("Load", &DrawObj::Load);
}

void DrawObj::Load() {
    drawPoint.clear();
    if (!line) line = getComponent<LineRenderer>();
    if (line) line->setPositionCount(0);
    pointsList.clear();

    for (auto& child : gameObject()->children()) {
        log::error("cout");
        if (child->activeSelf()) drawPoint.emplace_back(child.get());
    }
    for (auto& point : drawPoint) {
        Vec3 p = point->position();
        // A repeated position is dropped wherever it occurs: markers at A, B, A leave three
        // entries in drawPoint but two vertices, so a last marker placed on the first does not
        // close the line.
        if (std::find(pointsList.begin(), pointsList.end(), p) != pointsList.end()) continue;
        pointsList.push_back(p);
        if (line) {
            line->setPositionCount(static_cast<int>(pointsList.size()));
            line->setPosition(static_cast<int>(pointsList.size()) - 1, p);
        }
    }
}

}  // namespace ink
