// FreezeMoving: on a level body. While the drawing manager's freezeWhileDrawing
// option is on, holds the body static when `freeze` is set and dynamic otherwise.
#pragma once

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Rigidbody2D;
class DrawingManager;

class FreezeMoving : public Component {
  public:
    Ref<Rigidbody2D> rigiThis;
    Ref<DrawingManager> drawingManager;
    static inline bool freeze = false;

    static void describe(ComponentFields& f);

    void start() override;
    void update() override;
};

}  // namespace ink
