// ResultMark: a result decoration (the loss cross, a win star) that stands over a
// level object that moves during play, so it marks where that object ended up
// rather than where the level author placed it.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace ink {

class ResultMark : public Component {
  public:
    Ref<GameObject> target;
    Vec2 offset{0, 0};  // from the target's position, world units

    static void describe(ComponentFields& f);
    void onEnable() override;
    void lateUpdate() override;

  private:
    void follow();
};

}  // namespace ink
