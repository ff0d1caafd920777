// Authoring and test aids: keyboard movement for a body, a camera that glides
// after a target, and a probe that imposes a centre of mass. Nothing else in
// the game refers to them.
#pragma once

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Rigidbody2D;

// A and D move the body sideways.
class PlayerMovement : public Component {
  public:
    float Speed = 5;
    float movex = 0;

    static void describe(ComponentFields& f);

    void start() override;
    void update() override;
    void fixedUpdate() override;

  private:
    Ref<Rigidbody2D> body_;
};

// Centres the target's x and settles the view centre at fixedY, critically damped.
class SmoothCamera : public Component {
  public:
    float dampTime = 0.15f;
    Vec3 velocity;
    Ref<GameObject> target;
    float fixedY = 0;

    static void describe(ComponentFields& f);

    void update() override;
};

// Imposes CenterOfMass (local) on this object's body every frame and keeps it awake.
class TestCenterMass : public Component {
  public:
    Vec2 CenterOfMass;
    Ref<Rigidbody2D> rid;
    bool awake_ = false;  // whether the body was awake after the last frame

    static void describe(ComponentFields& f);

    void start() override;
    void update() override;
};

// Critically damped approach of `target` in `smoothTime`, as a spring with no overshoot.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

}  // namespace ink
