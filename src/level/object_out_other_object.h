// ObjectOutOtherObject: held in place until a rock strikes it; once freed, leaving
// its container (a "boxOut" object) reaches the level's goal.
#pragma once

#include "level/object_controller.h"

namespace ink {

class ObjectOutOtherObject : public ObjectController {
  public:
    static void describe(ComponentFields& f) { ObjectController::describe(f); }
    void onCollisionEnter(const Collision2D& c) override;
    void onTriggerEnter(const Collision2D& c) override;
    void onCollisionExit(const Collision2D& c) override;
    void onTriggerExit(const Collision2D& c) override;

  private:
    void touched(const GameObject& other);
    void left(const GameObject& other);
};

}  // namespace ink
