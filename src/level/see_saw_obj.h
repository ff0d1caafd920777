// SeeSawObj: a board on a hinge. The first kind is held still until the level
// comes alive; every kind switches its hinge on then, and takes its body values
// and contact tags by kind.
#pragma once

#include "level/object_controller.h"

namespace ink {

class HingeJoint2D;

class SeeSawObj : public ObjectController {
  public:
    Ref<HingeJoint2D> hinge;
    Ref<Collider2D> board;

    static void describe(ComponentFields& f);
    void OnStart() override;
    void ActiveMe() override;
};

}  // namespace ink
