/*
 * Answers the shared questions about a contact, reading the attempt's state through
 * GameController::instance. Outside a game these give false or null, so handlers can call them
 * without checks of their own.
 */
#include "level/contact_rules.h"

#include "drawing/destroy_path.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/object_controller.h"
#include "platform/physics/physics.h"

namespace ink::contact {

bool playing() {
    auto* g = GameController::instance;
    return g && g->state == GameController::STATE::PLAY;
}

LevelController* level() {
    auto* g = GameController::instance;
    return g ? g->levelController.get() : nullptr;
}

// Changes only the outcome; the countdown itself is neither started nor shortened. Without a level
// nothing happens.
void winWhenTimeEnds() {
    if (auto* lc = level()) lc->typeTime = LevelController::TYPETIME::ENDTIMEWIN;
}

bool partyNamed(const Collision2D& c, const char* fragment) {
    if (c.gameObject && ident::nameHas(c.gameObject->name, fragment)) return true;
    return c.rigidbody && ident::nameHas(c.rigidbody->gameObject()->name, fragment);
}

bool isDrawnBody(const Collision2D& c) {
    return c.gameObject && c.gameObject->layer() == ident::kLayerDrawing;
}

// Parents are searched too, so a stroke's child collider still leads to its marks.
DestroyPath* pathOf(const Collision2D& c) {
    return c.gameObject ? c.gameObject->getComponentInParent<DestroyPath>() : nullptr;
}

}  // namespace ink::contact
