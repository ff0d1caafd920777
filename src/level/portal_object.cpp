#include "level/portal_object.h"

#include "drawing/destroy_path.h"
#include "level/bullet_obj.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

// The projectile a touching collider belongs to, on its object or above it.
BulletObj* projectileOf(GameObject& o) {
    for (GameObject* at = &o; at; at = at->parent())
        if (auto* shot = at->getComponent<BulletObj>()) return shot;
    return nullptr;
}

// Moves the object, through its body when the body sits on it so both jump together.
void placeAt(GameObject& o, Rigidbody2D* body, Vec2 p) {
    if (body && body->gameObject() == &o)
        body->setPosition(p);
    else
        o.setPosition(Vec3(p, o.position().z));
}

// Stopped, given the exit's gravity, and pushed once along the exit's up direction.
void launch(Rigidbody2D& body, const GameObject& exit, float gravityAfter, float push) {
    body.setGravityScale(0);
    body.setVelocity({});
    body.setGravityScale(gravityAfter);
    body.addForce(exit.up() * push, ForceMode::Force);
}

void playPortalSound() {
    if (MusicController::instance) MusicController::instance->SoundJumpPortal();
}

}  // namespace

void PortalObject::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("detectDraw", &PortalObject::detectDraw);
}

void PortalObject::onCollisionEnter(const Collision2D& c) {
    carry(c);
}

void PortalObject::onTriggerEnter(const Collision2D& c) {
    carry(c);
}

bool PortalObject::carriedThisStep(const Rigidbody2D* body) const {
    return body && lastCarried_.get() == body && lastCarriedStep_ == gameTime().fixedTime;
}

void PortalObject::carry(const Collision2D& c) {
    if (!canActive || !myLink) return;
    if (myLink->points.empty() || !myLink->points[0]) {
        log::error("portal \"" + name() + "\": its partner \"" + myLink->name() + "\" has no exit point");
        return;
    }
    const GameObject& exit = *myLink->points[0];
    const Vec2 e = exit.position().xy();
    GameObject& other = *c.gameObject;

    if (other.layer() == ident::kLayerDrawing) {
        if (!detectDraw) return;
        Rigidbody2D* body = c.rigidbody;
        if (!body || carriedThisStep(body)) return;
        GameObject& stroke = *body->gameObject();
        if (auto* path = stroke.getComponentInParent<DestroyPath>()) path->portal = true;
        // A stroke's object sits at the origin with its points around it: the stroke
        // itself, by its centre of mass, is what must come out of the exit.
        body->setPosition(body->position() + (e - body->worldCenterOfMass()));
        log::error("portal exit " + std::to_string(e.x) + ", " + std::to_string(e.y));
        playPortalSound();
        launch(*body, exit, massWhenActive, gravityWhenActive);
        lastCarried_ = body;
        lastCarriedStep_ = gameTime().fixedTime;
        return;
    }

    if (ident::nameHas(other.name, ident::kRock) || ident::nameHas(other.name, ident::kCouple)) {
        auto* oc = other.getComponentInParent<ObjectController>();
        if (!oc || !oc->rid || carriedThisStep(oc->rid.get())) return;
        placeAt(*oc->gameObject(), oc->rid.get(), e);
        playPortalSound();
        launch(*oc->rid, exit, massWhenActive, gravityWhenActive);
        lastCarried_ = oc->rid.get();
        lastCarriedStep_ = gameTime().fixedTime;
        return;
    }

    if (ident::nameHas(other.name, ident::kBullet)) {
        BulletObj* shot = projectileOf(other);
        if (!shot) return;
        GameObject& projectile = *shot->gameObject();
        Rigidbody2D* body = shot->rid ? shot->rid.get() : c.rigidbody;
        placeAt(projectile, body, e);
        playPortalSound();
        if (!body) return;
        if (shot->typeMove == BulletObj::TYPEMOVE::PARABOl) {
            // An arc keeps the velocity it was launched with, whatever way the exit faces.
            shot->NewFlight();
            body->setVelocity(shot->dir);
        } else {
            projectile.setEulerAngles(exit.eulerAngles());
            if (body->gameObject() == &projectile) body->setRotation(exit.eulerAngles().z);
            body->setVelocity(projectile.up() * shot->speedMove);
        }
    }
}

void Teleport::describe(ComponentFields& f) {
    f.field("endPos", &Teleport::endPos).field("carrier", &Teleport::carrier);
}

void Teleport::onTriggerEnter(const Collision2D& c) {
    if (!carrier || !endPos) {
        log::error("teleport \"" + gameObject()->name + "\" needs both a carrier and an endPos");
        return;
    }
    // What moves is the body the collider belongs to, not a piece of it.
    GameObject* entering = c.rigidbody ? c.rigidbody->gameObject() : c.gameObject;
    carrier->setPosition(gameObject()->position());
    entering->setParent(carrier.get(), true);
    carrier->setPosition(endPos->position());
    entering->setParent(nullptr, true);
}

}  // namespace ink
