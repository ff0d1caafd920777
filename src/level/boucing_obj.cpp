/*
 * Turns a trigger contact into one push along the spring's up direction. The handler first decides
 * which rigid body should take the push, by name, then by layer, then through the parent, and adds
 * the force in a single place at the end. If no body is found, the contact has no effect.
 */
#include "level/boucing_obj.h"

#include "drawing/destroy_path.h"
#include "level/contact_rules.h"
#include "level/protector.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace ink {

void BoucingObj::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("speedMove", &BoucingObj::speedMove).field("boucingAfterFan", &BoucingObj::boucingAfterFan);
}

namespace {

// A protector's hit box is linked to its owner by reference, so the body is reached through that
// link; a gap anywhere in the chain gives null.
Rigidbody2D* protectorBody(GameObject& hitBox) {
    auto* box = hitBox.getComponent<BoxProtector>();
    return box && box->myProtector ? box->myProtector->rid.get() : nullptr;
}

}  // namespace

void BoucingObj::onTriggerEnter(const Collision2D& c) {
    if (!canActive || !c.gameObject) return;
    log::error("===== boucing");
    if (!contact::playing()) return;
    GameObject& other = *c.gameObject;
    Rigidbody2D* body = nullptr;
    if (ident::nameHas(other.name, ident::kProtect)) {
        body = protectorBody(other);
    } else if (contact::isDrawnBody(c)) {
        DestroyPath* path = contact::pathOf(c);
        if (boucingAfterFan && !(path && path->fan)) return;
        body = other.getComponent<Rigidbody2D>();
        // Only the stroke is stopped first, so every stroke leaves the spring alike.
        if (body) body->setVelocity({0, 0});
    } else if (other.parent()) {
        body = other.parent()->getComponent<Rigidbody2D>();
    }
    // Up follows the spring's rotation: turned to point right, a speedMove of 200 adds a force of
    // (200, 0).
    if (body) body->addForce(gameObject()->up() * speedMove);
}

}  // namespace ink
