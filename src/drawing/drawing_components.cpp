/*
 * Adds the drawing components to the shared registry, each under a name equal to its class name.
 * These strings are the registry's keys, so a renamed class should keep its string.
 */
#include "drawing/authoring_aids.h"
#include "drawing/destroy_path.h"
#include "drawing/draw_obj.h"
#include "drawing/drawing_manager.h"
#include "drawing/freeze_moving.h"
#include "game/game_components.h"
#include "platform/core/registry.h"

namespace ink {

void registerDrawingComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<DrawingManager>("DrawingManager");
    r.add<DestroyPath>("DestroyPath");
    r.add<DrawObj>("DrawObj");
    r.add<FreezeMoving>("FreezeMoving");
    r.add<PlayerMovement>("PlayerMovement");
    r.add<SmoothCamera>("SmoothCamera");
    r.add<TestCenterMass>("TestCenterMass");
}

}  // namespace ink
