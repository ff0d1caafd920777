// ObjectFollowPath drives one level object along a route of points (back and
// forth when looping) or round a centre; ObjectChildOfObjectFollowPath is the
// hazard it drives, which stops its driver when it kills a protector.
#pragma once

#include <span>

#include "level/object_controller.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class ObjectFollowPath : public Component {
  public:
    enum class TYPEMOVE : int { PATH = 0, ROTATE = 1 };

    bool dontactiveagain = true;
    bool canActive = false;
    Ref<ObjectController> objectController;
    int currentPoint = 0;  // run-time only, like originPos and state
    float speedMove = 2;   // world units per second
    bool loop = false;
    Ref<GameObject> allPoint;
    Vec2 originPos;
    TYPEMOVE typeMove = TYPEMOVE::PATH;
    int state = 0;  // 0 forward along the route, 1 back

    static void describe(ComponentFields& f);

    // Authoring step: the route is the children of allPoint, in order.
    void Load();
    void OnStart();
    void ActiveAllObjectController();
    void Active();
    void update() override;

  private:
    void followRoute(float dt);

    float orbitRadius_ = 0;  // distance of the driven body from the centre when the follower started
};

std::span<const char* const> enumNames(ObjectFollowPath::TYPEMOVE);

class ObjectChildOfObjectFollowPath : public ObjectController {
  public:
    Ref<ObjectFollowPath> myObjectFollowPath;

    static void describe(ComponentFields& f);
    void ActiveMe() override;
    void StopFollowPath() override;
};

}  // namespace ink
