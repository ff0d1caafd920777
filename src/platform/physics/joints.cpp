// Joint components: the target joint that drags a body towards a point and the
// hinge that pins two bodies together, with limits and a motor.
#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace ink {

void JointAngleLimits2D::describe(FieldList<JointAngleLimits2D>& f) {
    f.field("min", &JointAngleLimits2D::min).field("max", &JointAngleLimits2D::max);
}

void JointMotor2D::describe(FieldList<JointMotor2D>& f) {
    f.field("motorSpeed", &JointMotor2D::motorSpeed).field("maxMotorTorque", &JointMotor2D::maxMotorTorque);
}

void Joint2D::describe(ComponentFields& f) {
    f.field("enableCollision", &Joint2D::enableCollision_);
}

// Leaves the world before the memory goes, so the world keeps no pointer to a dead joint.
Joint2D::~Joint2D() {
    if (world_) world_->remove(*this);
}

void Joint2D::onEnable() {
    worldOf(*this).add(*this);
}

void Joint2D::onDisable() {
    if (world_) world_->remove(*this);
}

// An engine joint belongs to one Box2D world, so the component leaves the old world before it
// registers with the new one.
void Joint2D::onSceneChanged(Scene&) {
    if (world_) world_->remove(*this);
    worldOf(*this).add(*this);
}

// Box2D takes this setting only from the joint definition, hence the rebuild.
void Joint2D::setEnableCollision(bool enable) {
    enableCollision_ = enable;
    recreate();
}

// Drops just the engine joint; the component stays registered. With joint_ null the setters only
// store values, and createJoint() reads those stored values when the joint is built anew.
void Joint2D::recreate() {
    if (!joint_ || !world_) return;
    world_->world.DestroyJoint(joint_);
    joint_ = nullptr;
}

void TargetJoint2D::describe(ComponentFields& f) {
    Joint2D::describe(f);
    f.field("anchor", &TargetJoint2D::anchor_)
        .field("target", &TargetJoint2D::target_)
        .field("autoConfigureTarget", &TargetJoint2D::autoConfigureTarget_)
        .field("maxForce", &TargetJoint2D::maxForce_)
        .field("frequency", &TargetJoint2D::frequency_)
        .field("dampingRatio", &TargetJoint2D::dampingRatio_);
}

void TargetJoint2D::setTarget(Vec2 worldPoint) {
    target_ = worldPoint;
    // Otherwise the next createJoint() would overwrite the chosen target with the anchor's
    // position.
    autoConfigureTarget_ = false;
    if (joint_) static_cast<b2MouseJoint*>(joint_)->SetTarget(toB2(worldPoint));
}

// The engine joint fixes its anchor on the body at creation, so a new anchor needs a new joint.
void TargetJoint2D::setAnchor(Vec2 localPoint) {
    anchor_ = localPoint;
    recreate();
}

void TargetJoint2D::setMaxForce(float force) {
    maxForce_ = force;
    if (joint_) static_cast<b2MouseJoint*>(joint_)->SetMaxForce(force);
}

// Nothing is passed on here: refreshJoint() derives stiffness and damping from the stored
// frequency and ratio.
void TargetJoint2D::setFrequency(float hertz) {
    frequency_ = hertz;
}
void TargetJoint2D::setDampingRatio(float ratio) {
    dampingRatio_ = ratio;
}

// Builds the joint with its target on the anchor and only then moves the target away. Box2D takes
// the grab point on the body from the definition's target, so starting with target_ would grab the
// body at the wrong place.
b2Joint* TargetJoint2D::createJoint(PhysicsWorldImpl& world, b2Body& own) {
    Vec2 anchorWorld = gameObject()->worldMatrix().apply(anchor_);
    if (autoConfigureTarget_) target_ = anchorWorld;
    b2MouseJointDef def;
    def.bodyA = world.ground;
    def.bodyB = &own;
    def.target = toB2(anchorWorld);  // fixes the anchor on the body
    def.maxForce = maxForce_;
    def.collideConnected = enableCollision_;
    // The ground has no mass, so the body's mass alone counts. For mass 1, 5 Hz and ratio 1, the
    // angular frequency is about 31.4, which gives a stiffness of about 987 and a damping of about
    // 62.8.
    b2LinearStiffness(def.stiffness, def.damping, frequency_, dampingRatio_, def.bodyA, def.bodyB);
    auto* joint = static_cast<b2MouseJoint*>(world.world.CreateJoint(&def));
    joint->SetTarget(toB2(target_));
    return joint;
}

// Needs an existing joint, as joint_ is used without a check.
void TargetJoint2D::refreshJoint(PhysicsWorldImpl& world) {
    // Stiffness follows the body's mass, which game code may change at any time.
    auto* joint = static_cast<b2MouseJoint*>(joint_);
    float stiffness = 0, damping = 0;
    b2LinearStiffness(stiffness, damping, frequency_, dampingRatio_, world.ground, joint->GetBodyB());
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}

void HingeJoint2D::describe(ComponentFields& f) {
    Joint2D::describe(f);
    f.field("connectedBody", &HingeJoint2D::connectedBody_)
        .field("anchor", &HingeJoint2D::anchor_)
        .field("connectedAnchor", &HingeJoint2D::connectedAnchor_)
        .field("autoConfigureConnectedAnchor", &HingeJoint2D::autoConfigureConnectedAnchor_)
        .field("useLimits", &HingeJoint2D::useLimits_)
        .field("limits", &HingeJoint2D::limits_)
        .field("useMotor", &HingeJoint2D::useMotor_)
        .field("motor", &HingeJoint2D::motor_);
}

void HingeJoint2D::setConnectedBody(Rigidbody2D* body) {
    connectedBody_ = body;
    recreate();
}

void HingeJoint2D::setAnchor(Vec2 localPoint) {
    anchor_ = localPoint;
    recreate();
}

// Giving a point by hand ends the automatic mode, which would otherwise replace it in
// createJoint(). The point is in the connected body's local space, or in world space when there is
// no connected body.
void HingeJoint2D::setConnectedAnchor(Vec2 point) {
    connectedAnchor_ = point;
    autoConfigureConnectedAnchor_ = false;
    recreate();
}

void HingeJoint2D::setUseLimits(bool use) {
    useLimits_ = use;
    if (joint_) static_cast<b2RevoluteJoint*>(joint_)->EnableLimit(use);
}

void HingeJoint2D::setLimits(const JointAngleLimits2D& limits) {
    limits_ = limits;
    // Box2D requires lower <= upper, so swapped limits are put in order: min 90 and max 0 become 0
    // to about 1.571 radians. limits_ itself keeps the values as given.
    if (joint_)
        static_cast<b2RevoluteJoint*>(joint_)->SetLimits(std::min(limits.min, limits.max) * kDegToRad,
                                                         std::max(limits.min, limits.max) * kDegToRad);
}

void HingeJoint2D::setUseMotor(bool use) {
    useMotor_ = use;
    if (joint_) static_cast<b2RevoluteJoint*>(joint_)->EnableMotor(use);
}

// Speeds are degrees per second on this side and radians per second in the engine; the torque
// passes through unchanged.
void HingeJoint2D::setMotor(const JointMotor2D& motor) {
    motor_ = motor;
    if (!joint_) return;
    auto* joint = static_cast<b2RevoluteJoint*>(joint_);
    joint->SetMotorSpeed(motor.motorSpeed * kDegToRad);
    joint->SetMaxMotorTorque(motor.maxMotorTorque);
}

// Measured from the pose in which the joint was last built, so rebuilding it starts again at 0.
// Without a joint the result is 0 too.
float HingeJoint2D::jointAngle() const {
    return joint_ ? static_cast<b2RevoluteJoint*>(joint_)->GetJointAngle() * kRadToDeg : 0;
}

float HingeJoint2D::jointSpeed() const {
    return joint_ ? static_cast<b2RevoluteJoint*>(joint_)->GetJointSpeed() * kRadToDeg : 0;
}

// Pins this body to the connected one, or to the ground if none is set. The connected body is
// bodyA and this one bodyB, so angles and motor speed describe how this body turns relative to the
// other.
b2Joint* HingeJoint2D::createJoint(PhysicsWorldImpl& world, b2Body& own) {
    Rigidbody2D* connected = connectedBody_.get();
    b2Body* other = world.ground;
    if (connected) {
        other = PhysicsWorldImpl::engineBody(*connected);
        if (!other) return nullptr;  // waits for the other body
    }
    Vec2 anchorWorld = gameObject()->worldMatrix().apply(anchor_);
    // Automatic mode picks the connected anchor so that both anchors meet at the present pose, and
    // the joint starts without a pull.
    if (autoConfigureConnectedAnchor_)
        connectedAnchor_ =
            connected ? connected->gameObject()->worldMatrix().inverse().apply(anchorWorld) : anchorWorld;
    Vec2 connectedWorld =
        connected ? connected->gameObject()->worldMatrix().apply(connectedAnchor_) : connectedAnchor_;
    if (limits_.min > limits_.max)
        log::error("physics: HingeJoint2D on \"" + gameObject()->name +
                   "\": limits min is above max; using them swapped");

    b2RevoluteJointDef def;
    def.bodyA = other;
    def.bodyB = &own;
    // Box2D body frames carry no scale while the object matrices do, so both anchors go through
    // world space before they become body-local.
    def.localAnchorA = other->GetLocalPoint(toB2(connectedWorld));
    def.localAnchorB = own.GetLocalPoint(toB2(anchorWorld));
    // Makes the present pose angle zero: with this body at 30 degrees and the other at 10, the
    // reference is 20, and limits of 0 to 90 allow a relative angle of 20 to 110.
    def.referenceAngle = own.GetAngle() - other->GetAngle();
    def.enableLimit = useLimits_;
    def.lowerAngle = std::min(limits_.min, limits_.max) * kDegToRad;
    def.upperAngle = std::max(limits_.min, limits_.max) * kDegToRad;
    def.enableMotor = useMotor_;
    def.motorSpeed = motor_.motorSpeed * kDegToRad;
    def.maxMotorTorque = motor_.maxMotorTorque;
    def.collideConnected = enableCollision_;
    return world.world.CreateJoint(&def);
}

}  // namespace ink
