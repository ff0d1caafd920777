/*
 * Switches gravity on at the drawn body's touch, provided canActive is set.
 */
#include "level/down_obj.h"

#include "level/contact_rules.h"
#include "platform/physics/physics.h"

namespace ink {

void DownObj::onCollisionEnter(const Collision2D& c) {
    if (contact::isDrawnBody(c) && canActive && rid) rid->setGravityScale(gravityWhenActive);
}

}  // namespace ink
