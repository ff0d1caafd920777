/*
 * Reacts to contacts only while the game is in its PLAY state. Collisions and triggers share two
 * handlers: touching an object named like a rock lifts the body's constraints, and parting from
 * one named like a "boxOut" switches the level's time rule to ENDTIMEWIN.
 */
#include "level/object_out_other_object.h"

#include "game/game_controller.h"
#include "level/level_controller.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace ink {

namespace {
bool playing() {
    auto* g = GameController::instance;
    return g && g->state == GameController::STATE::PLAY;
}
}  // namespace

void ObjectOutOtherObject::onCollisionEnter(const Collision2D& c) {
    touched(*c.gameObject);
}
void ObjectOutOtherObject::onTriggerEnter(const Collision2D& c) {
    touched(*c.gameObject);
}
void ObjectOutOtherObject::onCollisionExit(const Collision2D& c) {
    left(*c.gameObject);
}
void ObjectOutOtherObject::onTriggerExit(const Collision2D& c) {
    left(*c.gameObject);
}

void ObjectOutOtherObject::touched(const GameObject& other) {
    if (!playing()) return;
    log::error(other.name);
    // The match is a case-sensitive substring test, so "Rock2" counts and "rock" does not.
    if (!ident::nameHas(other.name, ident::kRock)) return;
    if (rid) rid->setConstraints(RigidbodyConstraints2D::None);
    log::error("cham rock");
}

void ObjectOutOtherObject::left(const GameObject& other) {
    if (!playing() || !ident::nameHas(other.name, ident::kBoxOut)) return;
    if (auto* level = GameController::instance->levelController.get())
        level->typeTime = LevelController::TYPETIME::ENDTIMEWIN;
    log::error("out box");
}

}  // namespace ink
