// Enemy: a goal object that only a fan-blown drawn body destroys; the last one
// destroyed makes the countdown's end a win.
#pragma once

#include <string>

#include "level/object_controller.h"

namespace ink {

class Enemy : public ObjectController {
  public:
    std::string nameShoot = "Shoot";  // played when destroyed

    static void describe(ComponentFields& f);
    void onCollisionEnter(const Collision2D& c) override;
    // A destroyed enemy keeps its destruction showing whatever the level's result.
    bool ReactsToResult() const override { return !destroyed_; }

  private:
    bool destroyed_ = false;
};

}  // namespace ink
