// Two small pieces a level author drops in: XObject, a decoration that vanishes
// when a lethal hazard touches it, and TakeGiftObj, a goal reached when a
// projectile or rock enters it.
#pragma once

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class XObject : public Component {
  public:
    static void describe(ComponentFields&) {}
    void onCollisionEnter(const Collision2D& c) override;
};

class TakeGiftObj : public Component {
  public:
    static void describe(ComponentFields&) {}
    void onTriggerEnter(const Collision2D& c) override;
};

}  // namespace ink
