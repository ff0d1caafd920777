/*
 * Moves a level object's body along a list of points or round a centre. Starting goes through
 * ActiveAllObjectController, either from OnStart when canActive is authored true or later from
 * Active; it fixes the centre and radius and activates the driven object. From then on update
 * steers the body each frame while canActive holds. The points live in the driven object, where
 * Load puts them, and the follower keeps only its index and direction.
 */
#include "level/object_follow_path.h"

#include <algorithm>
#include <array>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "ui/music_controller.h"

namespace ink {

namespace {
constexpr std::array<const char*, 2> kTypeMoveNames = {"PATH", "ROTATE"};
}

std::span<const char* const> enumNames(ObjectFollowPath::TYPEMOVE) {
    return kTypeMoveNames;
}

void ObjectFollowPath::describe(ComponentFields& f) {
    f.field("dontactiveagain", &ObjectFollowPath::dontactiveagain)
        .field("canActive", &ObjectFollowPath::canActive)
        .field("objectController", &ObjectFollowPath::objectController)
        .field("speedMove", &ObjectFollowPath::speedMove)
        .field("loop", &ObjectFollowPath::loop)
        .field("allPoint", &ObjectFollowPath::allPoint)
        .field("typeMove", &ObjectFollowPath::typeMove)
        .method("Load", &ObjectFollowPath::Load)
        .method("Active", &ObjectFollowPath::Active);
}

// Clearing first keeps a repeated Load from doubling the route. With either reference missing, the
// stored points are left untouched.
void ObjectFollowPath::Load() {
    if (!allPoint || !objectController) return;
    objectController->points.clear();
    for (auto& p : allPoint->children()) objectController->points.emplace_back(p.get());
}

void ObjectFollowPath::OnStart() {
    if (canActive) {
        // Blocks a later Active call, which would otherwise be able to restart a follower whose
        // one-way run had ended and cleared canActive.
        dontactiveagain = true;
        ActiveAllObjectController();
    }
    log::error("state:" + std::to_string(state));
}

void ObjectFollowPath::ActiveAllObjectController() {
    if (!objectController) {
        log::error("path follower \"" + gameObject()->name + "\" drives no level object");
        return;
    }
    // The centre is taken whenever the follower starts, so one started by the stroke
    // circles where the author put it rather than the world origin.
    originPos = gameObject()->position().xy();
    // The radius is measured once, here, and held by update; moving the body before the start
    // therefore changes the circle it follows.
    if (objectController->rid) orbitRadius_ = distance(objectController->rid->position(), originPos);
    // Must come before ActiveMe, since kinds such as BALL do nothing there while the flag is
    // clear.
    objectController->canActive = true;
    objectController->ActiveMe();
    if (objectController->playSound && MusicController::instance) MusicController::instance->SoundSaw();
}

void ObjectFollowPath::Active() {
    if (dontactiveagain || canActive) return;
    canActive = true;
    ActiveAllObjectController();
}

void ObjectFollowPath::update() {
    if (!canActive || !objectController || !objectController->rid) return;
    Rigidbody2D& body = *objectController->rid;
    if (typeMove == TYPEMOVE::ROTATE) {
        const Vec2 out = body.position() - originPos;
        // Steering along the tangent alone spirals outwards step by step; the radial
        // term takes back what the last frame drifted, over the time this velocity
        // holds: the frame, which may span several physics steps, but at least one.
        const float drift = orbitRadius_ - length(out);
        const float holds = std::max(Engine::current().time.deltaTime, Time::kFixedDeltaTime);
        // If the radius is 3, the body is at 3.02 and holds is 0.02, drift is -0.02 and the radial
        // part is 1 unit per second inwards, added to the tangential speedMove.
        body.setVelocity(normalized(perpendicular(-out)) * speedMove + normalized(out) * (drift / holds));
        return;
    }
    followRoute(Engine::current().time.deltaTime);
}

void ObjectFollowPath::followRoute(float dt) {
    auto& points = objectController->points;
    if (points.empty()) return;
    const int count = static_cast<int>(points.size());
    // Keeps the index valid even if the list has become shorter since the last frame.
    currentPoint = std::clamp(currentPoint, 0, count - 1);
    GameObject* target = points[static_cast<size_t>(currentPoint)].get();
    if (!target) return;
    Rigidbody2D& body = *objectController->rid;
    const Vec2 p = target->position().xy();
    Vec2 now = moveTowards(body.position(), p, dt * speedMove);
    body.setPosition(now);
    // Exact comparison works because moveTowards returns the target itself once it is within one
    // step.
    if (now.x != p.x || now.y != p.y) return;

    log::error("===== den diem " + std::to_string(currentPoint));
    // With three points and loop set, the targets run 0, 1, 2, 2, 1, 0, 1: the end point is
    // targeted twice, and the second arrival, a frame later, only turns the index back. Without
    // loop, arrival at point 2 clears canActive.
    if (state == 0) {
        ++currentPoint;
        if (currentPoint >= count) {
            if (loop) {
                state = 1;
                currentPoint = count - 1;
                log::error("===== bat dau quay ve");
            } else {
                currentPoint =
                    count - 1;  // a restarted follower rests here instead of reading past the route
                canActive = false;
            }
        }
    } else {
        --currentPoint;
        if (currentPoint <= 0) {
            // Direction flips as soon as point 0 becomes the target, so arriving there already
            // counts forward to 1.
            state = 0;
            currentPoint = 0;
        }
    }
}

void ObjectChildOfObjectFollowPath::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("myObjectFollowPath", &ObjectChildOfObjectFollowPath::myObjectFollowPath);
}

void ObjectChildOfObjectFollowPath::ActiveMe() {
    ObjectController::ActiveMe();
    // Repeated after the base step because several kinds, such as STATIC, leave the layer alone
    // there.
    gameObject()->setLayer(ident::kLayerDefault);
}

void ObjectChildOfObjectFollowPath::StopFollowPath() {
    // update returns early once this flag is clear, so no further steering is applied.
    if (myObjectFollowPath) myObjectFollowPath->canActive = false;
}

}  // namespace ink
