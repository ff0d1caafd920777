/*
 * Looks up the body and the drawing manager once in start, then lets each update bring the body
 * type in line with the flag shared by all instances.
 */
#include "drawing/freeze_moving.h"

#include "drawing/drawing_manager.h"
#include "game/game_controller.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace ink {

void FreezeMoving::describe(ComponentFields& f) {
    f.field("rigiThis", &FreezeMoving::rigiThis).field("drawingManager", &FreezeMoving::drawingManager);
}

void FreezeMoving::start() {
    rigiThis = getComponent<Rigidbody2D>();
    if (GameController::instance) drawingManager = GameController::instance->drawingManager;
}

void FreezeMoving::update() {
    // Turning the option off restores nothing: the body keeps the type it last had.
    if (!drawingManager || !drawingManager->freezeWhileDrawing || !rigiThis) return;
    BodyType want = freeze ? BodyType::Static : BodyType::Dynamic;
    if (rigiThis->bodyType() != want) rigiThis->setBodyType(want);
    log::error("??????");
}

}  // namespace ink
