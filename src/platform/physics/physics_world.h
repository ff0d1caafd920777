// The physics world of one scene: created on first use by scene.system<PhysicsWorld>(),
// stepped by the engine after the per-step callbacks, and answering the queries
// that Physics2D forwards to the current scene.
#pragma once

#include <memory>

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace ink {

class PhysicsWorld : public SceneSystem {
  public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    // Game-side changes into the world, one world step, poses back to the
    // objects, then the contacts and triggers of the step.
    void fixedStep(float dt) override;

    Vec2 gravity() const;
    void setGravity(Vec2 gravity);

    void ignoreLayerCollision(int layerA, int layerB, bool ignore);
    bool ignoresLayerCollision(int layerA, int layerB) const;
    bool layersCollide(int layerA, int layerB) const;

    Collider2D* overlapPoint(Vec2 point, unsigned layerMask = kAllLayers);
    std::vector<Collider2D*> overlapPointAll(Vec2 point, unsigned layerMask = kAllLayers);
    RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask = kAllLayers);

    PhysicsWorldImpl& impl() { return *impl_; }

  private:
    std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace ink
