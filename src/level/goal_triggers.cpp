#include "level/goal_triggers.h"

#include "level/contact_rules.h"
#include "level/object_controller.h"
#include "platform/physics/physics.h"

namespace ink {

void XObject::onCollisionEnter(const Collision2D& c) {
    if (!c.gameObject || c.gameObject->tag != ident::kTagCollision || !contact::playing()) return;
    // Enemies and projectiles are level objects too; the flag lives on the shared base.
    auto* hazard = c.gameObject->getComponentInParent<ObjectController>();
    if (hazard && hazard->loseObj) gameObject()->setActive(false);
}

void TakeGiftObj::onTriggerEnter(const Collision2D& c) {
    if (!contact::partyNamed(c, ident::kBullet) && !contact::partyNamed(c, ident::kRock)) return;
    if (contact::playing()) contact::winWhenTimeEnds();
}

}  // namespace ink
