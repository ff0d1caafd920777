// The portals: PortalObject carries the drawn body, rocks, couples and
// projectiles to the exit point of its partner and pushes them out; Teleport is
// the plain trigger that moves whatever enters it by its offset to endPos.
#pragma once

#include "level/object_controller.h"

namespace ink {

class PortalObject : public ObjectController {
  public:
    bool detectDraw = false;  // also carries the drawn body

    static void describe(ComponentFields& f);
    void onCollisionEnter(const Collision2D& c) override;
    void onTriggerEnter(const Collision2D& c) override;

  private:
    void carry(const Collision2D& c);
    // A body of many pieces touches with each: it jumps, and is pushed, once per step.
    bool carriedThisStep(const Rigidbody2D* body) const;

    Ref<Rigidbody2D> lastCarried_;
    double lastCarriedStep_ = -1;  // the physics clock of that jump
};

class Teleport : public Component {
  public:
    Ref<GameObject> endPos;
    Ref<GameObject> carrier;

    static void describe(ComponentFields& f);
    void onTriggerEnter(const Collision2D& c) override;
};

}  // namespace ink
