/*
 * Small per-frame helpers built on the scene's components. Keyboard movement reads the keys each
 * frame into movex and applies it in the physics step, while the camera eases its object with
 * smoothDamp, which keeps its speed between calls in the caller's velocity. The centre-of-mass
 * probe writes its value to the body again each frame. Each of the three does nothing while its
 * body or target is missing.
 */
#include "drawing/authoring_aids.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace ink {

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    if (deltaTime <= 0) return current;
    // A critically damped spring solved exactly over the step: x(t) = (c + (v + w c) t) e^(-w t).
    float omega = 2.0f / std::max(0.0001f, smoothTime);
    // Worked step: current 0, target 10, velocity 0, smoothTime 0.2 and deltaTime 0.1 give omega
    // 10, c -10, k -100 and decay 0.368, so the result is about 2.64 and the velocity about 36.8.
    float c = current - target;
    float k = velocity + omega * c;
    float decay = std::exp(-omega * deltaTime);
    float out = target + (c + k * deltaTime) * decay;
    velocity = (velocity - omega * k * deltaTime) * decay;
    // A push past the target stops on it rather than swinging back.
    if ((c < 0) != (out - target < 0) && out != target) {
        out = target;
        velocity = 0;
    }
    return out;
}

// --- PlayerMovement ---------------------------------------------------------------

void PlayerMovement::describe(ComponentFields& f) {
    f.field("Speed", &PlayerMovement::Speed).field("movex", &PlayerMovement::movex);
}

void PlayerMovement::start() {
    Speed = 5;
    body_ = getComponent<Rigidbody2D>();
}

void PlayerMovement::update() {
    const Input& input = Engine::current().input;
    // With both keys held, A wins.
    if (input.getKey('a'))
        movex = -1;
    else if (input.getKey('d'))
        movex = 1;
    else
        movex = 0;
}

void PlayerMovement::fixedUpdate() {
    // Only the sideways speed is imposed; the body keeps its own vertical velocity, so gravity
    // still acts on it.
    if (!body_ || body_->bodyType() == BodyType::Static) return;
    body_->setVelocity({movex * Speed, body_->velocity().y});
}

// --- SmoothCamera -------------------------------------------------------------------

void SmoothCamera::describe(ComponentFields& f) {
    f.field("dampTime", &SmoothCamera::dampTime)
        .field("velocity", &SmoothCamera::velocity)
        .field("target", &SmoothCamera::target)
        .field("fixedY", &SmoothCamera::fixedY);
}

void SmoothCamera::update() {
    if (!target) return;
    // The camera looks from its own position: the view centre is where it stands.
    Camera* cam = Camera::main();
    Vec3 own = gameObject()->position();
    Vec2 centre = cam ? cam->gameObject()->position().xy() : own.xy();
    // Moves by the gap between target and view centre, not straight to the target: own x 2, centre
    // 3 and target 7 give 6. z aims at its present value.
    Vec3 destination{own.x + (target->position().x - centre.x), own.y + (fixedY - centre.y), own.z};
    float dt = Engine::current().time.deltaTime;
    Vec3 p{smoothDamp(own.x, destination.x, velocity.x, dampTime, dt),
           smoothDamp(own.y, destination.y, velocity.y, dampTime, dt),
           smoothDamp(own.z, destination.z, velocity.z, dampTime, dt)};
    gameObject()->setPosition(p);
}

// --- TestCenterMass ---------------------------------------------------------------

void TestCenterMass::describe(ComponentFields& f) {
    f.field("CenterOfMass", &TestCenterMass::CenterOfMass).field("rid", &TestCenterMass::rid);
}

void TestCenterMass::start() {
    rid = getComponent<Rigidbody2D>();
}

void TestCenterMass::update() {
    if (!rid) return;
    rid->setCenterOfMass(CenterOfMass);
    rid->wakeUp();
    awake_ = rid->isAwake();
}

}  // namespace ink
