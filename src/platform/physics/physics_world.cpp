/*
 * Mirrors the scene's rigidbodies, colliders and joints into a Box2D world and carries the
 * simulated poses back to their objects. Adding a component only registers it; sync later makes
 * the Box2D side, in the order bodies, colliders, masses and forces, joints, because each stage
 * needs the one before. step runs sync, prepares frozen axes and pending moves, lets Box2D solve,
 * writes poses back and then delivers events. Pose versions tell moves made by game code from
 * those written here, and dirty flags put off work on shapes, mass and freeze joints until it is
 * needed.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace ink {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Thin rods stand in for edges when working out mass and inertia.
constexpr float kEdgeThickness = 2 * b2_polygonRadius;

// Static leaves the switch by break, so a value outside the enum gives a static body as well.
b2BodyType b2TypeOf(BodyType t) {
    switch (t) {
        case BodyType::Dynamic:
            return b2_dynamicBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            break;
    }
    return b2_staticBody;
}

// A rod has length times thickness as its mass. Its inertia about its own middle, m * len² / 12,
// is shifted to the body origin by adding m * |mid|². A rod of length 2 centred at (3, 0) thus
// adds m * (4 / 12 + 9).
void addRod(b2Vec2 v1, b2Vec2 v2, b2MassData& md) {
    float len = (v2 - v1).Length();
    float m = len * kEdgeThickness;
    b2Vec2 mid = 0.5f * (v1 + v2);
    md.mass += m;
    md.center += m * mid;
    md.I += m * (len * len / 12.0f + b2Dot(mid, mid));
}

// Density 1; md.center accumulates mass-weighted centres, md.I is about the body origin.
void accumulateMass(const b2Shape& shape, b2MassData& md) {
    switch (shape.GetType()) {
        case b2Shape::e_circle:
        case b2Shape::e_polygon: {
            b2MassData one;
            shape.ComputeMass(&one, 1.0f);
            md.mass += one.mass;
            md.center += one.mass * one.center;
            // ComputeMass gives the inertia about the body origin, not about the shape's centre,
            // so the values can be added without a shift.
            md.I += one.I;
            break;
        }
        case b2Shape::e_edge: {
            auto& e = static_cast<const b2EdgeShape&>(shape);
            addRod(e.m_vertex1, e.m_vertex2, md);
            break;
        }
        case b2Shape::e_chain: {
            auto& c = static_cast<const b2ChainShape&>(shape);
            // n vertices make n - 1 rods. A closed loop needs no extra case, because Box2D stores
            // its first vertex again at the end.
            for (int i = 0; i + 1 < c.m_count; ++i) addRod(c.m_vertices[i], c.m_vertices[i + 1], md);
            break;
        }
        default:
            break;
    }
}

}  // namespace

// --- poses --------------------------------------------------------------------

BodyPose bodyPoseOf(const Affine& w) {
    // Splits the matrix into a rotation, which a Box2D body can hold, and a remaining basis of
    // scale, shear and mirroring, which it can't. The angle is that of the first column. With
    // scale 2 and a quarter turn, a = 0 and c = 2 give 90 degrees and the basis {2, 0, 0, 2}.
    float a = w.m[0][0], b = w.m[0][1], c = w.m[1][0], d = w.m[1][1];
    BodyPose pose;
    pose.position = {w.t.x, w.t.y};
    pose.mirrored = w.det2() < 0;
    // For a mirrored matrix the first column is negated before the angle is taken. A plain flip in
    // x (a = -1, d = 1) then reads as angle 0 with the flip left in the basis, not as a half turn.
    pose.angle = pose.mirrored ? std::atan2(-c, -a) : std::atan2(c, a);
    float cs = std::cos(pose.angle), sn = std::sin(pose.angle);
    pose.basis[0] = cs * a + sn * c;
    pose.basis[1] = cs * b + sn * d;
    pose.basis[2] = -sn * a + cs * c;
    pose.basis[3] = -sn * b + cs * d;
    return pose;
}

// Applies the inverse of the body's transform to the object's matrix. What remains is the
// collider's offset, turn and scale relative to the body, and the shapes have to be built with it
// because a body carries only position and angle.
Affine2 toBodySpace(const b2Transform& xf, const Affine& w) {
    float cs = xf.q.c, sn = xf.q.s;
    float a = w.m[0][0], b = w.m[0][1], c = w.m[1][0], d = w.m[1][1];
    float tx = w.t.x - xf.p.x, ty = w.t.y - xf.p.y;
    return {cs * a + sn * c,
            cs * b + sn * d,
            -sn * a + cs * c,
            -sn * b + cs * d,
            {cs * tx + sn * ty, -sn * tx + cs * ty}};
}

// The tolerance is absolute near zero and relative for large values: about 0.00001 around 0 and
// about 0.01 around 1000. Rounding in the matrices therefore doesn't count as a change that
// rebuilds fixtures.
bool nearlyEqual(const float* a, const float* b, int count) {
    for (int i = 0; i < count; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f * (1.0f + std::max(std::fabs(a[i]), std::fabs(b[i]))))
            return false;
    return true;
}

// --- world --------------------------------------------------------------------

PhysicsWorldImpl::PhysicsWorldImpl(Scene& s) : scene(s) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetDestructionListener(this);
    b2BodyDef def;
    // A default definition gives a static body at the origin. It has no user data and serves as
    // the fixed end of the freeze joints.
    ground = world.CreateBody(&def);
    bodies_.reserve(64);
    colliders_.reserve(64);
    events_.reserve(64);
    delivering_.reserve(64);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    // Components that outlive the world (moved out of a finished scene) must not reach into it.
    for (auto* rb : bodies_) {
        // The Box2D objects go down with their world, so pointers are only cleared here and
        // nothing is destroyed one by one.
        rb->world_ = nullptr;
        rb->body_ = nullptr;
        rb->freezeJoint_ = nullptr;
        rb->colliders_.clear();
    }
    for (auto* c : colliders_) {
        c->world_ = nullptr;
        c->attached_ = false;
        c->owner_ = nullptr;
        c->ownBody_ = nullptr;
        c->fixtures_.clear();
        c->touching_.clear();
    }
    for (auto* j : joints_) {
        j->world_ = nullptr;
        j->joint_ = nullptr;
    }
    // This object is the listener, so it is unhooked before the Box2D world goes.
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);
}

// Only registers the component; its Box2D body is made by the next sync. worldIndex_ is its slot
// in bodies_ and has to match it.
void PhysicsWorldImpl::add(Rigidbody2D& rb) {
    rb.world_ = this;
    rb.worldIndex_ = bodies_.size();
    bodies_.push_back(&rb);
    rb.massDirty_ = true;
    // Colliders below that lived on another body (or were static) now belong to this one.
    for (auto* c : rb.gameObject()->getComponentsInChildren<Collider2D>())
        if (c->attached_ && c->owner_ != &rb && c->gameObject()->getComponentInParent<Rigidbody2D>() == &rb)
            detach(*c);
}

void PhysicsWorldImpl::remove(Rigidbody2D& rb) {
    if (rb.body_) {
        // Saved in the component's units, degrees for the spin, so that createBody can give the
        // same motion to a body added again later.
        rb.velocity_ = fromB2(rb.body_->GetLinearVelocity());
        rb.angularVelocity_ = rb.body_->GetAngularVelocity() * kRadToDeg;
        // Must run before DestroyBody: detaching a collider destroys its fixtures through the body
        // it is attached to.
        detachColliders(rb);
        if (rb.freezeJoint_) world.DestroyJoint(rb.freezeJoint_);
        rb.freezeJoint_ = nullptr;
        rb.freezeJointKind_ = RigidbodyConstraints2D::None;
        world.DestroyBody(rb.body_);  // joints on it say goodbye to their components
        rb.body_ = nullptr;
    }
    swapRemove(bodies_, rb);
    rb.world_ = nullptr;
}

// detach erases the collider from this list, so the loop takes the last entry until none is left
// instead of iterating over a list that shrinks beneath it.
void PhysicsWorldImpl::detachColliders(Rigidbody2D& rb) {
    while (!rb.colliders_.empty()) detach(*rb.colliders_.back());
}

void PhysicsWorldImpl::add(Collider2D& c) {
    c.world_ = this;
    c.worldIndex_ = colliders_.size();
    colliders_.push_back(&c);
    c.attached_ = false;
    c.shapeChanged_ = true;
}

void PhysicsWorldImpl::remove(Collider2D& c) {
    detach(c);
    // rebuilt_ holds plain pointers; the entry has to go before the collider does.
    std::erase(rebuilt_, &c);
    swapRemove(colliders_, c);
    c.world_ = nullptr;
}

void PhysicsWorldImpl::add(Joint2D& j) {
    j.world_ = this;
    j.worldIndex_ = joints_.size();
    joints_.push_back(&j);
}

void PhysicsWorldImpl::remove(Joint2D& j) {
    // If Box2D already destroyed the joint along with one of its bodies, SayGoodbye has set joint_
    // to null, so it isn't destroyed twice. DestroyJoint itself makes no such callback, hence the
    // reset on the next line.
    if (j.joint_) world.DestroyJoint(j.joint_);
    j.joint_ = nullptr;
    swapRemove(joints_, j);
    j.world_ = nullptr;
}

// --- bodies -------------------------------------------------------------------

void PhysicsWorldImpl::rememberPose(Rigidbody2D& rb, const BodyPose& pose) {
    // Stores what later comparisons need: position and angle for writeBack, the basis for spotting
    // a change of scale, and the pose version for spotting moves made outside the physics.
    rb.lastPosition_ = pose.position;
    rb.lastAngle_ = pose.angle;
    rb.mirrored_ = pose.mirrored;
    std::copy(pose.basis, pose.basis + 4, rb.basis_);
    rb.poseVersion_ = rb.gameObject()->poseVersion();
}

void PhysicsWorldImpl::createBody(Rigidbody2D& rb) {
    BodyPose pose = bodyPoseOf(rb.gameObject()->worldMatrix());
    b2BodyDef def;
    def.type = b2TypeOf(rb.bodyType_);
    def.position = toB2(pose.position);
    def.angle = pose.angle;
    def.linearVelocity = toB2(rb.velocity_);
    def.angularVelocity = rb.angularVelocity_ * kDegToRad;
    def.linearDamping = rb.drag_;
    def.angularDamping = rb.angularDrag_;
    def.gravityScale = rb.gravityScale_;
    def.bullet = rb.isBullet_;
    def.enabled = rb.simulated_;
    def.fixedRotation = hasFlag(rb.constraints_, RigidbodyConstraints2D::FreezeRotation);
    // The way back from a Box2D body to its component, read by SayGoodbye. Bodies made here for
    // colliders without a rigidbody leave it at zero.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    rb.body_ = world.CreateBody(&def);
    rememberPose(rb, pose);
    // The new body has neither fixtures nor a freeze joint yet, so both mass and freeze must be
    // worked out afresh.
    rb.massDirty_ = true;
    rb.freezeDirty_ = true;
}

void PhysicsWorldImpl::followObject(Rigidbody2D& rb) {
    BodyPose pose = bodyPoseOf(rb.gameObject()->worldMatrix());
    rb.body_->SetTransform(toB2(pose.position), pose.angle);
    if (rb.bodyType_ != BodyType::Static) rb.body_->SetAwake(true);
    // Position and rotation are not part of the basis, so a plain move keeps the fixtures. Growing
    // from scale 1 to 2 changes the basis and has all colliders of this body rebuilt.
    if (!nearlyEqual(pose.basis, rb.basis_, 4))
        for (auto* c : rb.colliders_) c->shapeChanged_ = true;
    rememberPose(rb, pose);
    // The freeze joint is anchored at the old centre and would pull the body back there.
    rb.freezeDirty_ = true;
}

void PhysicsWorldImpl::teleport(Rigidbody2D& rb, Vec2 position, float angle) {
    // Must come first: writeBack below records the newest pose version, after which sync would no
    // longer notice a scale or other change made before the teleport.
    if (rb.gameObject()->poseVersion() != rb.poseVersion_) followObject(rb);  // keep what else was changed
    rb.body_->SetTransform(toB2(position), angle);
    if (rb.bodyType_ != BodyType::Static) rb.body_->SetAwake(true);
    rb.freezeDirty_ = true;
    writeBack(rb);
}

void PhysicsWorldImpl::writeBack(Rigidbody2D& rb) {
    b2Vec2 p = rb.body_->GetPosition();
    float angle = rb.body_->GetAngle();
    // Compared exactly on purpose: a body at rest keeps the very same floats, so its object isn't
    // touched and its pose version stays as it is.
    if (p.x == rb.lastPosition_.x && p.y == rb.lastPosition_.y && angle == rb.lastAngle_) return;
    GameObject& o = *rb.gameObject();
    o.setPosition({p.x, p.y, o.position().z});
    if (angle != rb.lastAngle_) {
        // Only the difference is added to the local z angle, which keeps the other Euler angles
        // and the rotation of any parent. A body turned by 0.5 rad adds about 28.6 degrees, or
        // takes them away if the object is mirrored.
        float turn = (angle - rb.lastAngle_) * kRadToDeg;
        Vec3 e = o.localEulerAngles();
        e.z += rb.mirrored_ ? -turn : turn;
        o.setLocalEulerAngles(e);
    }
    rb.lastPosition_ = fromB2(p);
    rb.lastAngle_ = angle;
    // Takes over the version that the writes above produced; otherwise the next sync would take
    // them for a move by game code. The colliders moved along with the body and get the same
    // treatment.
    rb.poseVersion_ = o.poseVersion();
    for (auto* c : rb.colliders_) c->poseVersion_ = c->gameObject()->poseVersion();
}

void PhysicsWorldImpl::applyMass(Rigidbody2D& rb) {
    // A body that is not dynamic and asks for no automatic values has no use for the
    // sum yet: it waits until the body turns dynamic, so a kinematic shape growing a
    // piece at a time (a stroke being drawn) does not pay for all its pieces each time.
    if (rb.body_ && rb.bodyType_ != BodyType::Dynamic && !rb.useAutoMass_ && !rb.useAutoCenterOfMass_) {
        rb.massDirty_ = true;
        return;
    }
    rb.massDirty_ = false;
    b2MassData sum;
    sum.mass = 0;
    sum.center.SetZero();
    sum.I = 0;
    for (auto* c : rb.colliders_)
        for (auto* f : c->fixtures_) accumulateMass(*f->GetShape(), sum);
    // Without any mass, as with no fixtures at all, the centre falls back to the body origin
    // instead of dividing by zero.
    b2Vec2 autoCenter = sum.mass > 0 ? (1.0f / sum.mass) * sum.center : b2Vec2(0, 0);
    rb.autoMass_ = sum.mass;
    rb.autoCenter_ = fromB2(autoCenter);
    // Takes the inertia from the body origin to the centre of mass by subtracting m * |c|².
    // Rounding could push a tiny result below zero, hence the clamp.
    rb.autoInertia_ = std::max(0.0f, sum.I - sum.mass * b2Dot(autoCenter, autoCenter));
    if (!rb.body_ || rb.bodyType_ != BodyType::Dynamic) return;

    // A set mass replaces the automatic one; the shape's inertia scales with it.
    float mass = std::max(rb.useAutoMass_ ? rb.autoMass_ : rb.mass_, 1e-4f);
    b2Vec2 center = toB2(rb.useAutoCenterOfMass_ ? rb.autoCenter_ : rb.centerOfMass_);
    // With an automatic mass of 4 and a set mass of 2, the inertia is halved.
    float inertia = rb.autoMass_ > 1e-9f ? rb.autoInertia_ * (mass / rb.autoMass_) : 0;
    b2MassData md;
    md.mass = mass;
    md.center = center;
    // SetMassData expects inertia about the body origin and subtracts mass * |center|² itself,
    // asserting that something positive is left. Zero skips that and means the body doesn't turn
    // under torque.
    md.I = inertia > 1e-9f ? inertia + mass * b2Dot(center, center) : 0;
    if (md.I - mass * b2Dot(center, center) <= 0) md.I = 0;  // lost to rounding: keep it from spinning wildly
    rb.body_->SetMassData(&md);
    // The centre of mass may have moved, and the freeze joint is anchored there.
    if (hasFlag(rb.constraints_, RigidbodyConstraints2D::FreezePositionX) ||
        hasFlag(rb.constraints_, RigidbodyConstraints2D::FreezePositionY))
        rb.freezeDirty_ = true;
}

// Needs an existing body. The suspend flags have to be set around SetType because Box2D drops the
// body's contacts inside that call.
void PhysicsWorldImpl::changeBodyType(Rigidbody2D& rb) {
    // Contacts a type change ends and the next step finds again are not reported.
    for (auto* c : rb.colliders_) c->suspendEnds_ = true;
    rb.body_->SetType(b2TypeOf(rb.bodyType_));
    // Box2D only looks for the new pairs after the next step's solve, so the bodies
    // would pass into each other for a step; fresh fixtures make it look before.
    for (auto* c : rb.colliders_) {
        c->suspendEnds_ = false;
        c->shapeChanged_ = true;
    }
    // SetType makes Box2D compute its own mass from the fixtures, so ours is set again. For a body
    // turning dynamic, this is also where a postponed sum is finally done.
    applyMass(rb);
    rb.freezeDirty_ = true;
}

// Frozen axes are held by a joint to the world during the solve, then put back
// exactly, so the body stays put while still touching and being touched.
void PhysicsWorldImpl::updateFreeze(Rigidbody2D& rb) {
    // Keeps only the two position flags; frozen rotation is handled by the body's fixedRotation.
    auto want =
        static_cast<RigidbodyConstraints2D>(static_cast<unsigned>(rb.constraints_) &
                                            static_cast<unsigned>(RigidbodyConstraints2D::FreezePosition));
    if (rb.bodyType_ != BodyType::Dynamic) want = RigidbodyConstraints2D::None;
    // Nothing to do if the joint already holds the wanted axes and its anchor is still valid. A
    // dirty flag without a joint is simply cleared, while a dirty joint is made anew at the
    // current centre.
    if (want == rb.freezeJointKind_ && !(rb.freezeDirty_ && rb.freezeJoint_)) {
        rb.freezeDirty_ = false;
        return;
    }
    rb.freezeDirty_ = false;
    if (rb.freezeJoint_) world.DestroyJoint(rb.freezeJoint_);
    rb.freezeJoint_ = nullptr;
    rb.freezeJointKind_ = want;
    if (want == RigidbodyConstraints2D::None) return;
    b2Vec2 center = rb.body_->GetWorldCenter();
    rb.frozenCenter_ = fromB2(center);
    if (want == RigidbodyConstraints2D::FreezePosition) {
        // Pins the centre in both directions but leaves the body free to turn.
        b2RevoluteJointDef def;
        def.Initialize(ground, rb.body_, center);
        rb.freezeJoint_ = world.CreateJoint(&def);
    } else {
        b2WheelJointDef def;
        // The wheel joint lets the centre slide along this axis and the body turn. Freezing X
        // therefore needs (0, 1), the direction that stays free.
        b2Vec2 freeAxis = want == RigidbodyConstraints2D::FreezePositionX ? b2Vec2(0, 1) : b2Vec2(1, 0);
        def.Initialize(ground, rb.body_, center, freeAxis);
        rb.freezeJoint_ = world.CreateJoint(&def);
    }
}

// Removes the small drift the solver leaves. With x frozen at 3 and the centre now at (3.01, 5),
// the body is shifted by (-0.01, 0); y is not frozen and keeps its result.
void PhysicsWorldImpl::holdFrozenAxes(Rigidbody2D& rb) {
    bool fx = hasFlag(rb.freezeJointKind_, RigidbodyConstraints2D::FreezePositionX);
    bool fy = hasFlag(rb.freezeJointKind_, RigidbodyConstraints2D::FreezePositionY);
    b2Vec2 center = rb.body_->GetWorldCenter();
    b2Vec2 wanted(fx ? rb.frozenCenter_.x : center.x, fy ? rb.frozenCenter_.y : center.y);
    if (wanted.x != center.x || wanted.y != center.y)
        rb.body_->SetTransform(rb.body_->GetPosition() + (wanted - center), rb.body_->GetAngle());
    b2Vec2 v = rb.body_->GetLinearVelocity();
    if ((fx && v.x != 0) || (fy && v.y != 0)) rb.body_->SetLinearVelocity(b2Vec2(fx ? 0 : v.x, fy ? 0 : v.y));
}

// --- colliders ----------------------------------------------------------------

b2Body* PhysicsWorldImpl::bodyOf(const Collider2D& c) const {
    // A collider hangs either on its rigidbody's body or on one of its own, and an unattached one
    // gives null.
    return c.owner_ ? c.owner_->body_ : c.ownBody_;
}

void PhysicsWorldImpl::attach(Collider2D& c) {
    GameObject& o = *c.gameObject();
    Rigidbody2D* owner = o.getComponentInParent<Rigidbody2D>();
    b2Body* body = nullptr;
    if (owner) {
        // Returns with attached_ still false, so each later sync tries again.
        if (!owner->body_) return;  // waits for its body
        body = owner->body_;
        owner->colliders_.push_back(&c);
        owner->massDirty_ = true;
    } else {
        // With no rigidbody above it, the collider gets a body of its own, static by Box2D's
        // default.
        BodyPose pose = bodyPoseOf(o.worldMatrix());
        b2BodyDef def;
        def.position = toB2(pose.position);
        def.angle = pose.angle;
        body = c.ownBody_ = world.CreateBody(&def);
    }
    c.owner_ = owner;
    c.attached_ = true;
    c.layer_ = o.layer();
    buildFixtures(c, *body, toBodySpace(body->GetTransform(), o.worldMatrix()));
    c.poseVersion_ = o.poseVersion();
}

// Box2D leaves sleeping bodies floating when what held them changes; wake them.
void PhysicsWorldImpl::wakeAround(b2Body& body) {
    if (body.GetType() != b2_staticBody) body.SetAwake(true);
    for (b2ContactEdge* e = body.GetContactList(); e; e = e->next) e->other->SetAwake(true);
}

void PhysicsWorldImpl::refilter(Collider2D& c) {
    // This check also covers a collider that isn't attached, for which bodyOf would return null.
    if (c.fixtures_.empty()) return;
    wakeAround(*bodyOf(c));
    for (auto* f : c.fixtures_) f->Refilter();
}

void PhysicsWorldImpl::destroyFixtures(Collider2D& c) {
    b2Body* body = bodyOf(c);
    // Must happen before the fixtures go, because the contacts that lead to the neighbours are
    // destroyed with them.
    if (!c.fixtures_.empty()) wakeAround(*body);
    for (auto* f : c.fixtures_) body->DestroyFixture(f);
    c.fixtures_.clear();
    if (c.owner_) c.owner_->massDirty_ = true;
}

void PhysicsWorldImpl::detach(Collider2D& c) {
    if (!c.attached_) return;
    // Runs while owner_ and ownBody_ are still set, since bodyOf relies on them.
    destroyFixtures(c);
    if (c.ownBody_) world.DestroyBody(c.ownBody_);
    c.ownBody_ = nullptr;
    if (c.owner_) std::erase(c.owner_->colliders_, &c);
    c.owner_ = nullptr;
    c.attached_ = false;
    // Pairs a rebuild had suspended end now.
    while (!c.touching_.empty()) {
        // Copied before the pop, which would end the life of the entry. Each pair is listed on
        // both sides, so the other collider's entry is removed too and the exit is queued just
        // once.
        Collider2D::Touching t = c.touching_.back();
        c.touching_.pop_back();
        forgetTouching(*t.other, &c);
        queueExit(c, *t.other, t.trigger);
    }
}

void PhysicsWorldImpl::refreshShape(Collider2D& c) {
    GameObject& o = *c.gameObject();
    if (o.poseVersion() != c.poseVersion_) {
        // Moved under another body (or out from under one): start over there.
        if (o.getComponentInParent<Rigidbody2D>() != c.owner_) {
            // If the new owner has no body yet, attach returns early and the collider stays
            // detached until a later sync.
            detach(c);
            attach(c);
            return;
        }
        // Only a collider with its own body moves it here; for the others the rigidbody has
        // already followed its object.
        if (!c.owner_) {
            BodyPose pose = bodyPoseOf(o.worldMatrix());
            wakeAround(*c.ownBody_);
            c.ownBody_->SetTransform(toB2(pose.position), pose.angle);
        }
    }
    b2Body* body = bodyOf(c);
    Affine2 m = toBodySpace(body->GetTransform(), o.worldMatrix());
    // Compares the collider's placement in its body with the one its fixtures were built for. When
    // the whole body moves this stays equal and the fixtures are kept; moving a child object under
    // the body changes it.
    float now[6] = {m.a, m.b, m.c, m.d, m.t.x, m.t.y};
    if (c.shapeChanged_ || !nearlyEqual(now, c.toBody_, 6)) {
        // A new shape for the same collider keeps its contacts unless it really lets go.
        bool soft = !c.triggerChanged_;
        // Switching between trigger and solid is not soft: the old kind of contact has to end
        // before the other can begin.
        c.suspendEnds_ = soft;
        destroyFixtures(c);
        c.suspendEnds_ = false;
        buildFixtures(c, *body, m);
    }
    c.poseVersion_ = o.poseVersion();
}

void PhysicsWorldImpl::buildFixtures(Collider2D& c, b2Body& body, const Affine2& toBody) {
    ShapeBuilder builder(c, body, toBody, scratch_);
    c.buildShapes(builder);
    // Remembered for the comparison in refreshShape, so it must be the same matrix the shapes were
    // built with.
    float m[6] = {toBody.a, toBody.b, toBody.c, toBody.d, toBody.t.x, toBody.t.y};
    std::copy(m, m + 6, c.toBody_);
    c.shapeChanged_ = false;
    c.triggerChanged_ = false;
    if (c.owner_) c.owner_->massDirty_ = true;
}

// --- joints -------------------------------------------------------------------

void PhysicsWorldImpl::tryCreate(Joint2D& j) {
    Rigidbody2D* rb = j.attachedRigidbody();
    if (!rb) {
        // sync calls this on every step while there is no joint, so the flag keeps the message
        // from being logged each time.
        if (!j.reportedMissingBody_)
            log::error("physics: joint on \"" + j.gameObject()->name +
                       "\" needs a Rigidbody2D on the same object");
        j.reportedMissingBody_ = true;
        return;
    }
    if (!rb->body_) return;
    j.joint_ = j.createJoint(*this, *rb->body_);
    // Lets SayGoodbye find the component. A null result from createJoint leaves joint_ null, and
    // the next sync tries again.
    if (j.joint_) j.joint_->GetUserData().pointer = reinterpret_cast<uintptr_t>(&j);
}

// Box2D calls this when a joint dies along with one of its bodies. Joints of components carry user
// data and freeze joints don't, which tells the two apart.
void PhysicsWorldImpl::SayGoodbye(b2Joint* joint) {
    if (auto p = joint->GetUserData().pointer) {
        reinterpret_cast<Joint2D*>(p)->joint_ = nullptr;  // made again once both bodies are back
        return;
    }
    // Freeze joints are made with the ground as body A, so the rigidbody is found on body B.
    if (auto p = joint->GetBodyB()->GetUserData().pointer) {
        auto* rb = reinterpret_cast<Rigidbody2D*>(p);
        if (rb->freezeJoint_ == joint) {
            rb->freezeJoint_ = nullptr;
            rb->freezeJointKind_ = RigidbodyConstraints2D::None;
        }
    }
}

// --- the step -----------------------------------------------------------------

void PhysicsWorldImpl::sync() {
    // Inside a step's callbacks the world is locked, and Box2D allows no bodies, fixtures or
    // joints to be made or destroyed then.
    if (world.IsLocked()) return;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody2D& rb = *bodies_[i];
        if (!rb.body_)
            createBody(rb);
        else if (rb.gameObject()->poseVersion() != rb.poseVersion_)
            followObject(rb);
    }
    // Comes after the body loop because attach needs the owner's body, and before the masses,
    // which are summed from the fixtures.
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider2D& c = *colliders_[i];
        if (!c.attached_) {
            attach(c);
            continue;
        }
        if (c.shapeChanged_ || c.gameObject()->poseVersion() != c.poseVersion_) refreshShape(c);
        int layer = c.gameObject()->layer();
        // A layer change affects only which pairs may touch, so the fixtures are kept and just
        // filtered again.
        if (c.layer_ != layer) {
            c.layer_ = layer;
            refilter(c);
        }
    }
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody2D& rb = *bodies_[i];
        if (rb.massDirty_) applyMass(rb);
        if (rb.pendingForce_.x != 0 || rb.pendingForce_.y != 0)
            rb.body_->ApplyForceToCenter(toB2(rb.pendingForce_), true);
        // Applied after the mass is up to date, since an impulse changes velocity by impulse /
        // mass: 6 on a mass of 2 adds 3.
        if (rb.pendingImpulse_.x != 0 || rb.pendingImpulse_.y != 0)
            rb.body_->ApplyLinearImpulseToCenter(toB2(rb.pendingImpulse_), true);
        rb.pendingForce_ = rb.pendingImpulse_ = {};
    }
    for (size_t i = 0; i < joints_.size(); ++i) {
        Joint2D& j = *joints_[i];
        // A joint made in this pass is refreshed in the same pass.
        if (!j.joint_) tryCreate(j);
        if (j.joint_) j.refreshJoint(*this);
    }
}

void PhysicsWorldImpl::step(float dt) {
    dt_ = dt;
    sync();
    for (auto* rb : bodies_) {
        updateFreeze(*rb);
        if (rb->freezeJoint_) {
            b2Vec2 v = rb->body_->GetLinearVelocity();
            // Velocity along a frozen axis is removed before the solve, so the joint doesn't have
            // to fight it.
            bool fx = hasFlag(rb->freezeJointKind_, RigidbodyConstraints2D::FreezePositionX) && v.x != 0;
            bool fy = hasFlag(rb->freezeJointKind_, RigidbodyConstraints2D::FreezePositionY) && v.y != 0;
            if (fx || fy) rb->body_->SetLinearVelocity(b2Vec2(fx ? 0 : v.x, fy ? 0 : v.y));
        } else if (rb->bodyType_ == BodyType::Kinematic && rb->body_) {
            // No joint holds a kinematic body; it moves by its velocity alone, so a
            // frozen axis is held by taking that velocity away.
            b2Vec2 v = rb->body_->GetLinearVelocity();
            bool fx = hasFlag(rb->constraints_, RigidbodyConstraints2D::FreezePositionX) && v.x != 0;
            bool fy = hasFlag(rb->constraints_, RigidbodyConstraints2D::FreezePositionY) && v.y != 0;
            if (fx || fy) rb->body_->SetLinearVelocity(b2Vec2(fx ? 0 : v.x, fy ? 0 : v.y));
            if (hasFlag(rb->constraints_, RigidbodyConstraints2D::FreezeRotation))
                rb->body_->SetAngularVelocity(0);
        }
        if (rb->hasPendingMove_) {
            // Read after the frozen axes were cleared above, so the velocity restored later
            // doesn't bring their motion back.
            rb->velocityBeforeMove_ = fromB2(rb->body_->GetLinearVelocity());
            // Turns the move into the velocity that covers it in one step, so the body meets what
            // lies in its way instead of jumping. Half a unit with dt = 0.02 gives 25 units per
            // second. dt must not be zero here.
            rb->body_->SetLinearVelocity((1.0f / dt) * (toB2(rb->pendingMove_) - rb->body_->GetPosition()));
            rb->body_->SetAwake(true);
        }
    }

    world.Step(dt, kVelocityIterations, kPositionIterations);

    for (auto* rb : bodies_) {
        if (rb->freezeJoint_) holdFrozenAxes(*rb);
        if (rb->hasPendingMove_) {
            rb->hasPendingMove_ = false;
            // Puts the body exactly on the target, whatever the solve made of it, and restores the
            // old velocity so that the move leaves no momentum behind.
            rb->body_->SetTransform(toB2(rb->pendingMove_), rb->body_->GetAngle());
            rb->body_->SetLinearVelocity(toB2(rb->velocityBeforeMove_));
        }
        // Follows the corrections above so that objects receive the final pose.
        if (rb->bodyType_ != BodyType::Static) writeBack(*rb);
    }
    // Comes after the solve, because only there can Box2D find the contacts of rebuilt fixtures
    // again. Delivery is last, when the objects already have their new poses.
    settleSuspended();
    deliver();
}

// --- PhysicsWorld -------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<PhysicsWorldImpl>(scene)) {}
// Defined here because destroying the unique_ptr needs the complete PhysicsWorldImpl.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) {
    impl_->step(dt);
}

// Gravity is kept in the Box2D world alone, without a copy on this side; a new value counts from
// the next step on.
Vec2 PhysicsWorld::gravity() const {
    return fromB2(impl_->world.GetGravity());
}
void PhysicsWorld::setGravity(Vec2 g) {
    impl_->world.SetGravity(toB2(g));
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    impl_->ignoreLayerCollision(a, b, ignore);
}
bool PhysicsWorld::ignoresLayerCollision(int a, int b) const {
    return impl_->ignores(a, b);
}
bool PhysicsWorld::layersCollide(int a, int b) const {
    return impl_->layersCollide(a, b);
}

}  // namespace ink
