// Queries: rays and points against the colliders of the world, for the running scene too.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/physics_internal.h"

namespace ink {

namespace {
// Longest ray that is cast. Clamping also keeps the end point finite: for an infinite distance,
// dir * length would give infinity, or NaN on a zero component.
constexpr float kMaxRayLength = 1e4f;
}  // namespace

RaycastHit2D PhysicsWorldImpl::raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask) {
    Vec2 dir = normalized(direction);
    RaycastHit2D hit;
    // Starting inside a collider hits it at once; this is also the zero-length ray.
    queryPoint(origin, layerMask, [&](Collider2D* c) {
        hit.collider = c;
        return false;
    });
    // Written as a negation so that a NaN distance ends here too, along with zero and negative
    // ones. With no ray to follow, the point is the origin and the normal faces back along the
    // direction.
    if (hit.collider || dir == Vec2{} || !(distance > 0)) {
        hit.point = origin;
        hit.normal = -dir;
        return hit;
    }
    struct Ray : b2RayCastCallback {
        unsigned mask;
        RaycastHit2D* hit;
        float fraction = 1;
        // Box2D reports fixtures in no particular order. Returning -1 skips this one and goes on;
        // returning frac cuts the ray at this hit, so a later report can only be nearer. After
        // hits at 0.6 and then 0.2, the one at 0.2 remains.
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float frac) override {
            Collider2D* c = colliderOf(f);
            if (!(mask & (1u << (c->layer_ & 31)))) return -1;
            hit->collider = c;
            hit->point = fromB2(point);
            hit->normal = fromB2(normal);
            fraction = frac;
            return frac;
        }
    } ray;
    ray.mask = layerMask;
    ray.hit = &hit;
    float length = std::min(distance, kMaxRayLength);
    world.RayCast(&ray, toB2(origin), toB2(origin + dir * length));
    // The fraction refers to the clamped length: for a distance of 50000 and a fraction of 0.25
    // the hit lies at 2500, not 12500.
    if (hit.collider) hit.distance = ray.fraction * length;
    return hit;
}

Collider2D* PhysicsWorld::overlapPoint(Vec2 point, unsigned layerMask) {
    Collider2D* found = nullptr;
    impl_->queryPoint(point, layerMask, [&](Collider2D* c) {
        found = c;
        return false;
    });
    return found;
}

std::vector<Collider2D*> PhysicsWorld::overlapPointAll(Vec2 point, unsigned layerMask) {
    std::vector<Collider2D*> found;
    impl_->queryPoint(point, layerMask, [&](Collider2D* c) {
        // Lists a collider once, even if the query reports it again for another of its fixtures.
        if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return true;
    });
    return found;
}

RaycastHit2D PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask) {
    return impl_->raycast(origin, direction, distance, layerMask);
}

namespace Physics2D {

namespace {
// Looked up on each call, so the functions below follow a change of current scene.
PhysicsWorld& currentWorld() {
    return currentScene().system<PhysicsWorld>();
}
}  // namespace

void ignoreLayerCollision(int a, int b, bool ignore) {
    currentWorld().ignoreLayerCollision(a, b, ignore);
}
bool getIgnoreLayerCollision(int a, int b) {
    return currentWorld().ignoresLayerCollision(a, b);
}
bool layersCollide(int a, int b) {
    return currentWorld().layersCollide(a, b);
}
Collider2D* overlapPoint(Vec2 point, unsigned layerMask) {
    return currentWorld().overlapPoint(point, layerMask);
}
std::vector<Collider2D*> overlapPointAll(Vec2 point, unsigned layerMask) {
    return currentWorld().overlapPointAll(point, layerMask);
}
RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask) {
    return currentWorld().raycast(origin, direction, distance, layerMask);
}

}  // namespace Physics2D

}  // namespace ink
