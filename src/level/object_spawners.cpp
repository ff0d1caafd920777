/*
 * Produces copies of the template in myLink through SpawnAtRunTime, in two ways. One component
 * spawns on a timer while it travels along its points; the other spawns whenever its skeleton
 * raises an animation event. Both place the copy at spawmPoint, or at their own object when that
 * is unset, and keep the last result in bulllet.
 */
#include "level/object_spawners.h"

#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace ink {

void ObjectSpawnOtherObject::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("speedMove", &ObjectSpawnOtherObject::speedMove)
        .field("maxTimeSpawn", &ObjectSpawnOtherObject::maxTimeSpawn)
        .field("spawmPoint", &ObjectSpawnOtherObject::spawmPoint);
}

// Replaces the base activation without calling it, so no tag, layer or body value is set here.
void ObjectSpawnOtherObject::ActiveMe() {
    timeSpawn = 0;
    canActive = true;
    // The route stays put in the world while the spawner travels along it.
    for (auto& p : points)
        if (p) p->setParent(nullptr, true);
}

void ObjectSpawnOtherObject::update() {
    if (!canActive) return;
    const float dt = Engine::current().time.deltaTime;
    SpawnObj(dt);
    // A spawner without points stays where it is and keeps spawning.
    if (points.empty()) return;
    GameObject* target = points[static_cast<size_t>(currentPoint)].get();
    if (!target) return;
    const Vec2 p = target->position().xy();
    const Vec2 now = moveTowards(gameObject()->position().xy(), p, dt * speedMove);
    gameObject()->setPosition(Vec3(now, 0));
    if (now.x != p.x || now.y != p.y) return;
    if (++currentPoint >= static_cast<int>(points.size())) {
        currentPoint = static_cast<int>(points.size()) - 1;
        // Reaching the last point ends the spawning as well as the movement.
        canActive = false;
    }
}

void ObjectSpawnOtherObject::SpawnObj(float _deltaTime) {
    if (!myLink) return;
    timeSpawn -= _deltaTime;
    if (timeSpawn > 0) return;
    bulllet = SpawnAtRunTime(*myLink, spawmPoint ? *spawmPoint : *gameObject());
    // With maxTimeSpawn at 2, the first copy comes on the first update, as timeSpawn starts at 0,
    // and the next about 2 seconds later. At most one copy is made per frame.
    timeSpawn = maxTimeSpawn;
}

void PlayAnimObj::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("spawmPoint", &PlayAnimObj::spawmPoint);
}

void PlayAnimObj::OnStart() {
    PlayAnim(0, nameIdle, true);
    if (!sa) {
        log::error("shooter \"" + name() + "\" has no skeleton; it never fires");
        return;
    }
    onDestroy();  // a second start must not fire twice per event
    // The listener holds a Ref and tests it, so an event arriving after this component is gone
    // does nothing.
    Ref<PlayAnimObj> self(this);
    eventListener_ = static_cast<int>(sa->state().event.add([self](TrackEntry&, const SkeletonEventKey& e) {
        if (self) self->EventFunc(e.name);
    }));
}

void PlayAnimObj::onDestroy() {
    if (eventListener_ >= 0 && sa) sa->state().event.remove(static_cast<ListenerId>(eventListener_));
    eventListener_ = -1;
}

void PlayAnimObj::ActiveMe() {
    if (canActive) return;
    // Shooting starts the animation only; the copy appears when an event in it reaches EventFunc.
    PlayAnim(0, ident::kShoot, false);
    canActive = true;
}

// The event's name is ignored: each event of the skeleton fires one copy.
void PlayAnimObj::EventFunc(const std::string&) {
    SpawnObj();
}

void PlayAnimObj::SpawnObj() {
    if (!myLink) {
        log::error("shooter \"" + name() + "\" has no template to fire");
        return;
    }
    bulllet = SpawnAtRunTime(*myLink, spawmPoint ? *spawmPoint : *gameObject());
}

}  // namespace ink
