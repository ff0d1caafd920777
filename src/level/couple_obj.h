// CoupleObj: the partner a protector must reach. Meeting it is decided by the
// protector's hit box; this object only keeps its idle pose until then.
#pragma once

#include "level/object_controller.h"

namespace ink {

class CoupleObj : public ObjectController {
  public:
    static void describe(ComponentFields& f) { ObjectController::describe(f); }
    void OnStart() override;
};

}  // namespace ink
