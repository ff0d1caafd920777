// DrawObj: one hint drawing of a level. Its active children mark the points of
// the hint line; Load (run when the level is authored) stores the line and the
// points in the template so the running game only shows and hides them.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class LineRenderer;

class DrawObj : public Component {
  public:
    std::vector<Ref<GameObject>> drawPoint;  // the active marker children, in child order
    Ref<LineRenderer> line;
    std::vector<Vec3> pointsList;  // distinct marker positions, the line's vertices

    static void describe(ComponentFields& f);  // registers the operation "Load"

    void Load();
};

}  // namespace ink
