// 2D physics for game code: rigid bodies, colliders, joints, the contact record
// handed to contact callbacks, and point and ray queries by layer. Everything
// lives in the scene's PhysicsWorld (physics_world.h); the engine behind it
// stays out of game code.
#pragma once

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/physics/polygon_decomposition.h"

class b2Body;
class b2Fixture;
class b2Joint;

namespace ink {

class PhysicsWorldImpl;
class ShapeBuilder;
class Rigidbody2D;

constexpr unsigned kAllLayers = ~0u;

enum class BodyType { Dynamic, Kinematic, Static };
std::span<const char* const> enumNames(BodyType);

enum class ForceMode { Force, Impulse };

// Freeze flags; every combination has a name so templates can write it.
enum class RigidbodyConstraints2D : unsigned {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePosition = 3,
    FreezeRotation = 4,
    FreezeAll = 7,
};
std::span<const char* const> enumNames(RigidbodyConstraints2D);
constexpr RigidbodyConstraints2D operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(RigidbodyConstraints2D set, RigidbodyConstraints2D flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

// Friction and bounce of a collider's surface.
struct PhysicsMaterial2D {
    float friction = 0.4f;
    float bounciness = 0;
    static void describe(FieldList<PhysicsMaterial2D>& f);
    bool operator==(const PhysicsMaterial2D&) const = default;
};

// World-space box.
struct Bounds2D {
    Vec2 min, max;
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// What a contact or trigger callback receives, seen from the receiver.
struct Collision2D {
    Collider2D* collider = nullptr;       // the other party's collider
    Collider2D* otherCollider = nullptr;  // the receiver's own collider
    GameObject* gameObject = nullptr;     // the other collider's object
    Rigidbody2D* rigidbody = nullptr;     // the other party's body; nullptr for a static collider
    Vec2 point;                           // world contact point (centre between the two for triggers)
    Vec2 normal;            // unit, pointing from the other party towards the receiver; zero for triggers
    Vec2 relativeVelocity;  // other party's velocity minus the receiver's, at the contact point

    const std::string& tag() const { return gameObject->tag; }
    const std::string& name() const { return gameObject->name; }
    int layer() const { return gameObject->layer(); }
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point;
    Vec2 normal;
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

// A body simulated by the scene's physics world. Its colliders are the Collider2D
// components on its object and below (down to the next Rigidbody2D). Body space
// is the object's world position and z rotation, without scale or mirroring.
// Angles are in degrees, angular velocities in degrees per second.
class Rigidbody2D : public Component {
  public:
    static void describe(ComponentFields& f);
    ~Rigidbody2D() override;

    BodyType bodyType() const { return bodyType_; }
    void setBodyType(BodyType type);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);

    // Without auto mass the mass is the authored/set value whatever the colliders.
    float mass() const;
    void setMass(float mass);  // switches auto mass off; kept when colliders change
    bool useAutoMass() const { return useAutoMass_; }
    void setUseAutoMass(bool autoMass);
    // Centre of mass in body space; once set it stays where it was put.
    Vec2 centerOfMass() const;
    void setCenterOfMass(Vec2 center);
    Vec2 worldCenterOfMass() const;
    float inertia() const;  // about the centre of mass, kg m^2

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    float drag() const { return drag_; }
    void setDrag(float linearDamping);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float angularDamping);

    RigidbodyConstraints2D constraints() const { return constraints_; }
    void setConstraints(RigidbodyConstraints2D constraints);
    bool isBullet() const { return isBullet_; }
    void setIsBullet(bool bullet);  // continuous collision against moving bodies too
    // A body that is not simulated keeps its state but takes no part in the world.
    bool simulated() const { return simulated_; }
    void setSimulated(bool simulated);

    bool isAwake() const;
    void wakeUp();
    void sleep();

    // Teleports: the body and its object move at once.
    Vec2 position() const;
    void setPosition(Vec2 p);
    float rotation() const;
    void setRotation(float degrees);
    // Reaches p at the end of the next physics step, pushing what is in the way.
    void movePosition(Vec2 p);

    // Force: acts during the next physics step (velocity changes by F / m * step).
    // Impulse: changes the velocity by F / m at once.
    void addForce(Vec2 force, ForceMode mode = ForceMode::Force);

    void onEnable() override;
    void onDisable() override;
    void onSceneChanged(Scene& previous) override;

  private:
    friend class PhysicsWorldImpl;
    friend class Collider2D;
    friend class ShapeBuilder;

    // Authored state; the body follows it while it exists.
    BodyType bodyType_ = BodyType::Dynamic;
    float gravityScale_ = 1;
    float mass_ = 1;
    bool useAutoMass_ = false;
    Vec2 centerOfMass_;
    bool useAutoCenterOfMass_ = true;
    Vec2 velocity_;
    float angularVelocity_ = 0;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    RigidbodyConstraints2D constraints_ = RigidbodyConstraints2D::None;
    bool isBullet_ = false;
    bool simulated_ = true;

    // World state.
    PhysicsWorldImpl* world_ = nullptr;
    size_t worldIndex_ = 0;
    b2Body* body_ = nullptr;
    std::vector<Collider2D*> colliders_;
    unsigned poseVersion_ = 0;
    Vec2 lastPosition_;
    float lastAngle_ = 0;  // radians
    bool mirrored_ = false;
    float basis_[4] = {1, 0, 0, 1};  // object's linear part in body space
    bool massDirty_ = true;
    float autoMass_ = 0;
    Vec2 autoCenter_;
    float autoInertia_ = 0;  // about autoCenter_, for the automatic mass
    Vec2 pendingForce_, pendingImpulse_;
    bool hasPendingMove_ = false;
    Vec2 pendingMove_;
    Vec2 velocityBeforeMove_;
    b2Joint* freezeJoint_ = nullptr;
    RigidbodyConstraints2D freezeJointKind_ = RigidbodyConstraints2D::None;
    bool freezeDirty_ = true;
    Vec2 frozenCenter_;
};

// Base of every collider. A collider belongs to the nearest Rigidbody2D on its
// object or above; without one it is a static collider. Its shape follows the
// object's world transform (scale, mirroring, child offsets). Disabling it or
// deactivating its object takes it out of the world and ends its contacts.
class Collider2D : public Component {
  public:
    static void describe(ComponentFields& f);
    ~Collider2D() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset);
    const PhysicsMaterial2D& sharedMaterial() const { return sharedMaterial_; }
    void setSharedMaterial(const PhysicsMaterial2D& material);

    Rigidbody2D* attachedRigidbody() const;
    // Box around the collider as the world has it; empty at the object while out of the world.
    Bounds2D bounds() const;
    // Number of engine shapes (a concave polygon has several); 0 while out of the world.
    int shapeCount() const { return static_cast<int>(fixtures_.size()); }

    void onEnable() override;
    void onDisable() override;
    void onSceneChanged(Scene& previous) override;

  protected:
    // Adds the shapes in the collider object's local space; the builder places them.
    virtual void buildShapes(ShapeBuilder& builder) const = 0;
    // The shape changed: rebuilt at the next physics step.
    void markShapeChanged();

  private:
    friend class PhysicsWorldImpl;
    friend class ShapeBuilder;

    bool isTrigger_ = false;
    Vec2 offset_;
    PhysicsMaterial2D sharedMaterial_;

    // Fixture contacts with one other collider; begin/end are reported per collider pair.
    struct Touching {
        Collider2D* other;
        int contacts;
        bool trigger;
        bool suspended;  // all contacts ended by a rebuild; decided after the step
    };

    PhysicsWorldImpl* world_ = nullptr;
    size_t worldIndex_ = 0;
    bool attached_ = false;
    bool shapeChanged_ = true;
    bool triggerChanged_ = false;
    bool suspendEnds_ = false;
    Rigidbody2D* owner_ = nullptr;  // nullptr: static collider on ownBody_
    b2Body* ownBody_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    std::vector<Touching> touching_;
    unsigned poseVersion_ = 0;
    float toBody_[6] = {1, 0, 0, 1, 0, 0};  // object-local to body space when last built
    int layer_ = 0;
};

class BoxCollider2D : public Collider2D {
  public:
    static void describe(ComponentFields& f);
    Vec2 size() const { return size_; }
    void setSize(Vec2 size);
    float edgeRadius() const { return edgeRadius_; }
    void setEdgeRadius(float radius);  // rounds the corners and grows the box by the radius

  protected:
    void buildShapes(ShapeBuilder& builder) const override;

  private:
    Vec2 size_{1, 1};
    float edgeRadius_ = 0;
};

class CircleCollider2D : public Collider2D {
  public:
    static void describe(ComponentFields& f);
    float radius() const { return radius_; }
    void setRadius(float radius);  // scaled by the larger of the object's two scales

  protected:
    void buildShapes(ShapeBuilder& builder) const override;

  private:
    float radius_ = 0.5f;
};

// A line of segments through points (object-local). Segments are solid from both
// sides; with `chain` the line is one smooth chain instead, solid only from the
// right-hand side of the direction of the points, so bodies slide over its joints.
class EdgeCollider2D : public Collider2D {
  public:
    static void describe(ComponentFields& f);
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> points);
    bool chain() const { return chain_; }
    void setChain(bool chain);

  protected:
    void buildShapes(ShapeBuilder& builder) const override;

  private:
    std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
    bool chain_ = false;
};

// A solid polygon: an outline (concave allowed, split into convex pieces), or
// convex pieces given directly (each 3 to 8 points; bad pieces are dropped).
class PolygonCollider2D : public Collider2D {
  public:
    static void describe(ComponentFields& f);
    const std::vector<Vec2>& points() const { return points_; }
    void setPath(std::vector<Vec2> points);
    const std::vector<ConvexPiece>& convexPieces() const;  // given pieces, or the outline's split
    void setConvexPieces(std::vector<ConvexPiece> pieces);

  protected:
    void buildShapes(ShapeBuilder& builder) const override;

  private:
    std::vector<Vec2> points_;
    std::vector<ConvexPiece> pieces_;  // given directly; wins over points_ when not empty
    mutable std::vector<ConvexPiece> split_;
    mutable bool splitStale_ = true;
};

// Base of the joints; a joint acts on the Rigidbody2D of its own object and
// takes part while enabled and active.
class Joint2D : public Component {
  public:
    static void describe(ComponentFields& f);
    ~Joint2D() override;

    Rigidbody2D* attachedRigidbody() const { return getComponent<Rigidbody2D>(); }
    bool enableCollision() const { return enableCollision_; }  // between the two connected bodies
    void setEnableCollision(bool enable);
    bool inWorld() const { return joint_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void onSceneChanged(Scene& previous) override;

  protected:
    // Creates the engine joint once the bodies exist; nullptr to wait.
    virtual b2Joint* createJoint(PhysicsWorldImpl& world, b2Body& own) = 0;
    // Per physics step, while the joint exists.
    virtual void refreshJoint(PhysicsWorldImpl&) {}
    void recreate();
    b2Joint* joint_ = nullptr;
    bool enableCollision_ = false;

  private:
    friend class PhysicsWorldImpl;
    PhysicsWorldImpl* world_ = nullptr;
    size_t worldIndex_ = 0;
    bool reportedMissingBody_ = false;
};

// Pulls a point of its body towards a world target like a spring, e.g. the
// drawing pointer following the finger.
class TargetJoint2D : public Joint2D {
  public:
    static void describe(ComponentFields& f);
    Vec2 target() const { return target_; }
    void setTarget(Vec2 worldPoint);
    Vec2 anchor() const { return anchor_; }  // object-local
    void setAnchor(Vec2 localPoint);
    float maxForce() const { return maxForce_; }
    void setMaxForce(float force);
    float frequency() const { return frequency_; }  // Hz
    void setFrequency(float hertz);
    float dampingRatio() const { return dampingRatio_; }
    void setDampingRatio(float ratio);

  protected:
    b2Joint* createJoint(PhysicsWorldImpl& world, b2Body& own) override;
    void refreshJoint(PhysicsWorldImpl& world) override;

  private:
    Vec2 anchor_;
    Vec2 target_;
    bool autoConfigureTarget_ = true;  // start at the anchor's position
    float maxForce_ = 10000;
    float frequency_ = 5;
    float dampingRatio_ = 1;
};

struct JointAngleLimits2D {
    float min = 0;    // degrees
    float max = 359;  // degrees
    static void describe(FieldList<JointAngleLimits2D>& f);
};

struct JointMotor2D {
    float motorSpeed = 0;  // degrees per second
    float maxMotorTorque = 10000;
    static void describe(FieldList<JointMotor2D>& f);
};

// Lets its body turn about an anchor, held to another body or to the world.
class HingeJoint2D : public Joint2D {
  public:
    static void describe(ComponentFields& f);
    Rigidbody2D* connectedBody() const { return connectedBody_.get(); }
    void setConnectedBody(Rigidbody2D* body);
    Vec2 anchor() const { return anchor_; }  // object-local
    void setAnchor(Vec2 localPoint);
    // Local to the connected body's object, or a world point without one.
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    void setConnectedAnchor(Vec2 point);
    bool useLimits() const { return useLimits_; }
    void setUseLimits(bool use);
    const JointAngleLimits2D& limits() const { return limits_; }
    void setLimits(const JointAngleLimits2D& limits);
    bool useMotor() const { return useMotor_; }
    void setUseMotor(bool use);
    const JointMotor2D& motor() const { return motor_; }
    void setMotor(const JointMotor2D& motor);
    float jointAngle() const;  // degrees, turned since the joint was made
    float jointSpeed() const;  // degrees per second

  protected:
    b2Joint* createJoint(PhysicsWorldImpl& world, b2Body& own) override;

  private:
    Ref<Rigidbody2D> connectedBody_;
    Vec2 anchor_;
    Vec2 connectedAnchor_;
    bool autoConfigureConnectedAnchor_ = true;
    bool useLimits_ = false;
    JointAngleLimits2D limits_;
    bool useMotor_ = false;
    JointMotor2D motor_;
};

// Queries and layer rules of the current scene's physics world. Layer masks
// have bit n set for layer n (ProjectSettings::maskOf builds them).
namespace Physics2D {
void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool getIgnoreLayerCollision(int layerA, int layerB);
// The authored matrix and the run-time ignores together.
bool layersCollide(int layerA, int layerB);
// A collider (triggers included) containing the point; nullptr when none.
Collider2D* overlapPoint(Vec2 point, unsigned layerMask = kAllLayers);
std::vector<Collider2D*> overlapPointAll(Vec2 point, unsigned layerMask = kAllLayers);
// Closest hit along the ray; a ray starting inside a collider hits it at once,
// so a zero-length ray is a point query.
RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = std::numeric_limits<float>::infinity(),
                     unsigned layerMask = kAllLayers);
}  // namespace Physics2D

// Registers the physics component types by name.
void registerPhysicsComponents();

}  // namespace ink
