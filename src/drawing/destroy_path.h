// DestroyPath: on every stroke object. Removes a finished stroke once the
// drawing manager's life time has run out in game time, counted from the
// release of the touch that drew it. Also carries the marks that fans and
// portals leave on the drawn body for other level objects to read.
#pragma once

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class DrawingManager;

class DestroyPath : public Component {
  public:
    bool fan = false;     // blown by a fan
    bool portal = false;  // carried through a portal
    bool isPermanent = false;
    float destroyCounter = 0;
    bool canDestroy = false;
    Ref<DrawingManager> managerScript;

    static void describe(ComponentFields& f);

    void start() override;
    void update() override;
};

}  // namespace ink
