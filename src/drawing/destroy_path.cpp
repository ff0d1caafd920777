/*
 * Gives a stroke its limited life. At start it copies the life time and the permanent flag from
 * the drawing manager, so later changes there do not reach it; each frame it then looks for the
 * release and, once that is seen, counts down to its own removal.
 */
#include "drawing/destroy_path.h"

#include "drawing/drawing_manager.h"
#include "platform/core/engine.h"

namespace ink {

void DestroyPath::describe(ComponentFields& f) {
    f.field("fan", &DestroyPath::fan)
        .field("portal", &DestroyPath::portal)
        .field("isPermanent", &DestroyPath::isPermanent)
        .field("destroyCounter", &DestroyPath::destroyCounter)
        .field("canDestroy", &DestroyPath::canDestroy)
        .field("managerScript", &DestroyPath::managerScript);
}

void DestroyPath::start() {
    if (GameObject* o = gameObject()->scene()->find("DrawingManager"))
        managerScript = o->getComponent<DrawingManager>();
    // Without a manager the counter keeps its present value; at the default 0 the stroke is never
    // removed.
    if (!managerScript) return;
    destroyCounter = managerScript->lifeTime;
    isPermanent = managerScript->isPermanent;
}

void DestroyPath::update() {
    Engine& engine = Engine::current();
    const Input& input = engine.input;
    bool released =
        input.mouseButtonUp() || (input.touchCount() > 0 && input.getTouch(0).phase == TouchPhase::Ended);
    // Only the newest stroke starts its countdown at a release; older ones already run.
    if (released && gameObject()->name == "Drawing" + std::to_string(DrawingManager::cloneNumber - 1))
        canDestroy = true;
    // The release frame already counts: a life time of 0.05 with 0.02 frames runs 0.03, 0.01,
    // -0.01 and ends on the third.
    if (destroyCounter > 0 && !isPermanent && canDestroy) {
        destroyCounter -= engine.time.deltaTime;
        if (destroyCounter <= 0) gameObject()->scene()->destroy(gameObject());
    }
}

}  // namespace ink
