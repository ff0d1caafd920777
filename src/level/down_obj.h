// DownObj: hangs still until the finished drawn body touches it, then falls
// with its gravityWhenActive, in any state of the attempt.
#pragma once

#include "level/object_controller.h"

namespace ink {

class DownObj : public ObjectController {
  public:
    static void describe(ComponentFields& f) { ObjectController::describe(f); }
    void onCollisionEnter(const Collision2D& c) override;
};

}  // namespace ink
