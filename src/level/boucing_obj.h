// BoucingObj: a spring that kicks what enters it along its up direction:
// protectors, the drawn body (optionally only once a fan has blown it) and
// level objects whose hit box sits on a child of their body.
#pragma once

#include "level/object_controller.h"

namespace ink {

class BoucingObj : public ObjectController {
  public:
    float speedMove = 200;  // strength of the kick
    bool boucingAfterFan = false;

    static void describe(ComponentFields& f);
    void onTriggerEnter(const Collision2D& c) override;
};

}  // namespace ink
