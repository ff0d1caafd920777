/*
 * Prepares a see-saw at the start and releases it on activation, when the hinge is switched on and
 * the parts get the tag that BoxProtector::handleContact looks for.
 */
#include "level/see_saw_obj.h"

#include "platform/physics/physics.h"

namespace ink {

void SeeSawObj::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("hinge", &SeeSawObj::hinge).field("board", &SeeSawObj::board);
}

void SeeSawObj::OnStart() {
    ObjectController::OnStart();
    // Only this kind starts with its hinge off; ActiveMe switches it on again.
    if (type == TYPE::SEESAWTYPE1 && hinge) hinge->setEnabled(false);
}

namespace {

void markCollision(GameObject& o) {
    o.tag = ident::kTagCollision;
    o.setLayer(ident::kLayerDefault);
}

}  // namespace

void SeeSawObj::ActiveMe() {
    if (hinge) hinge->setEnabled(true);
    switch (type) {
        case TYPE::SEESAWTYPE1:
            applyBody();
            markCollision(*gameObject());
            if (collider) markCollision(*collider->gameObject());
            if (board) markCollision(*board->gameObject());
            break;
        case TYPE::SEESAWTYPE3:
            // Kind 3 is kind 2 plus the body values, so it falls through to share the tagging.
            applyBody();
            [[fallthrough]];
        case TYPE::SEESAWTYPE2:
            // Without a collider not even the see-saw's own object is tagged, unlike in the first
            // kind.
            if (collider) {
                markCollision(*gameObject());
                markCollision(*collider->gameObject());
            }
            break;
        default:
            break;
    }
}

}  // namespace ink
