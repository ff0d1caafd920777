// Private to the physics layer: the Box2D world behind PhysicsWorld, the shape
// builder colliders place their shapes with, and pose conversions. Only the
// physics sources include this.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace ink {

// The world of the scene a component's object lives in.
inline PhysicsWorldImpl& worldOf(Component& c) {
    return c.gameObject()->scene()->system<PhysicsWorld>().impl();
}

inline Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

inline b2Vec2 toB2(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 fromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

// Points closer than this are one point to Box2D; pieces below the area are dropped.
constexpr float kWeldDistance = 0.5f * b2_linearSlop;
constexpr float kMinPieceArea = 0.25f * b2_linearSlop * b2_linearSlop;

// p' = [a b; c d] p + t
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1;
    Vec2 t;
    Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + t.x, c * p.x + d * p.y + t.y}; }
    float det() const { return a * d - b * c; }
};

// Where a body sits for an object's world matrix: its position and an angle,
// plus what is left of the matrix in body space (scale and mirroring). A
// mirrored object's angle runs the other way, so z rotation maps to -angle.
struct BodyPose {
    Vec2 position;
    float angle = 0;
    bool mirrored = false;
    float basis[4] = {1, 0, 0, 1};
};
BodyPose bodyPoseOf(const Affine& world);

// Maps the object's local space into the space of a body at `body`.
Affine2 toBodySpace(const b2Transform& body, const Affine& objectWorld);

bool nearlyEqual(const float* a, const float* b, int count);

// Places one collider's shapes on its body: points arrive in the collider
// object's local space and leave as checked Box2D shapes in body space.
class ShapeBuilder {
  public:
    ShapeBuilder(Collider2D& collider, b2Body& body, const Affine2& toBody, std::vector<Vec2>& scratch);

    // A convex polygon; bad pieces are dropped. `rounding` grows it (local units).
    void polygon(std::span<const Vec2> points, Vec2 offset, float rounding = 0);
    void circle(Vec2 center, float radius);
    void segments(std::span<const Vec2> points, Vec2 offset);
    void chain(std::span<const Vec2> points, Vec2 offset);
    // Larger of the two axis scales, for radii.
    float scale() const;

  private:
    void add(const b2Shape& shape);
    void toBodyPoints(std::span<const Vec2> points, Vec2 offset, float weld);

    Collider2D& collider_;
    b2Body& body_;
    Affine2 toBody_;
    std::vector<Vec2>& scratch_;
    b2FixtureDef def_;
};

class PhysicsWorldImpl final : public b2ContactListener,
                               public b2ContactFilter,
                               public b2DestructionListener {
  public:
    explicit PhysicsWorldImpl(Scene& scene);
    ~PhysicsWorldImpl() override;

    // Components join while live and leave when disabled, deactivated or removed.
    void add(Rigidbody2D& rb);
    void remove(Rigidbody2D& rb);
    void add(Collider2D& c);
    void remove(Collider2D& c);
    void add(Joint2D& j);
    void remove(Joint2D& j);

    // Brings what game code changed into the world (new components, moved
    // objects, changed shapes and layers). Safe to call any time outside a step.
    void sync();
    void step(float dt);

    void applyMass(Rigidbody2D& rb);
    void changeBodyType(Rigidbody2D& rb);
    void teleport(Rigidbody2D& rb, Vec2 position, float angle);
    void wakeAround(b2Body& body);

    static b2Body* engineBody(const Rigidbody2D& rb) { return rb.body_; }

    bool layersCollide(int a, int b) const;
    void ignoreLayerCollision(int a, int b, bool ignore);
    bool ignores(int a, int b) const { return (ignored_[a & 31] >> (b & 31)) & 1u; }

    template <class Visit>
    void queryPoint(Vec2 point, unsigned layerMask, Visit&& visit);
    RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance, unsigned layerMask);

    Scene& scene;
    b2World world{b2Vec2(0, -9.81f)};
    b2Body* ground = nullptr;  // static anchor for joints held to the world

  private:
    struct ContactEvent {
        Ref<Collider2D> a, b;
        Vec2 point;
        Vec2 normal;            // from a towards b
        Vec2 relativeVelocity;  // b's velocity minus a's
        bool trigger;
        bool begin;
    };

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}

    void createBody(Rigidbody2D& rb);
    void followObject(Rigidbody2D& rb);
    void rememberPose(Rigidbody2D& rb, const BodyPose& pose);
    void writeBack(Rigidbody2D& rb);
    void detachColliders(Rigidbody2D& rb);
    void updateFreeze(Rigidbody2D& rb);
    void holdFrozenAxes(Rigidbody2D& rb);

    void attach(Collider2D& c);
    void detach(Collider2D& c);
    void refreshShape(Collider2D& c);
    void buildFixtures(Collider2D& c, b2Body& body, const Affine2& toBody);
    void destroyFixtures(Collider2D& c);
    void refilter(Collider2D& c);
    b2Body* bodyOf(const Collider2D& c) const;

    void tryCreate(Joint2D& j);
    template <class T>
    static void swapRemove(std::vector<T*>& list, T& item) {
        size_t index = item.worldIndex_;
        if (index >= list.size() || list[index] != &item) return;
        list[index] = list.back();
        list[index]->worldIndex_ = index;
        list.pop_back();
    }

    Collider2D::Touching* findTouching(Collider2D& c, const Collider2D* other);
    void forgetTouching(Collider2D& c, const Collider2D* other);
    void queueExit(Collider2D& a, Collider2D& b, bool trigger);
    void settleSuspended();
    void deliver();
    void deliverTo(const Ref<GameObject>& object, const Ref<Collider2D>& receiver,
                   const Ref<Collider2D>& other, const ContactEvent& e, bool receiverIsA);

    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    std::vector<Joint2D*> joints_;
    std::vector<ContactEvent> events_;
    std::vector<ContactEvent> delivering_;
    std::vector<Collider2D*> rebuilt_;  // colliders whose contacts a rebuild suspended
    std::array<uint32_t, 32> ignored_{};
    std::vector<Vec2> scratch_;
    float dt_ = 0.02f;
};

template <class Visit>
void PhysicsWorldImpl::queryPoint(Vec2 point, unsigned layerMask, Visit&& visit) {
    sync();
    struct Query : b2QueryCallback {
        b2Vec2 p;
        unsigned mask;
        Visit& visit;
        Query(b2Vec2 p_, unsigned m, Visit& v) : p(p_), mask(m), visit(v) {}
        bool ReportFixture(b2Fixture* f) override {
            auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
            if (!(mask & (1u << (c->layer_ & 31))) || !f->TestPoint(p)) return true;
            return visit(c);
        }
    } query(toB2(point), layerMask, visit);
    b2AABB box;
    box.lowerBound = toB2(point) - b2Vec2(b2_linearSlop, b2_linearSlop);
    box.upperBound = toB2(point) + b2Vec2(b2_linearSlop, b2_linearSlop);
    world.QueryAABB(&query, box);
}

}  // namespace ink
