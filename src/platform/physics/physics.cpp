/*
 * Puts Box2D bodies and shapes behind components. Each component stores its own settings; while an
 * engine body exists, most Rigidbody2D setters also pass the value on, and several getters read
 * the live value from it. Enabling, disabling and scene changes add the component to or remove it
 * from a physics world, which holds the shared engine state. Collider setters instead raise flags,
 * and buildShapes() hands the geometry to ShapeBuilder, which converts it to body space, drops
 * unusable input and creates the fixtures. Angles are degrees in the components and radians in the
 * engine.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace ink {

namespace {

constexpr std::array<const char*, 3> kBodyTypeNames{"Dynamic", "Kinematic", "Static"};
// The order follows a bit pattern: X adds 1, Y adds 2 and rotation adds 4, so index 5 is
// FreezePositionX|FreezeRotation.
constexpr std::array<const char*, 8> kConstraintNames{"None",
                                                      "FreezePositionX",
                                                      "FreezePositionY",
                                                      "FreezePosition",
                                                      "FreezeRotation",
                                                      "FreezePositionX|FreezeRotation",
                                                      "FreezePositionY|FreezeRotation",
                                                      "FreezeAll"};

}  // namespace

// The argument only selects the overload by its type; its value is not used.
std::span<const char* const> enumNames(BodyType) {
    return kBodyTypeNames;
}
std::span<const char* const> enumNames(RigidbodyConstraints2D) {
    return kConstraintNames;
}

void PhysicsMaterial2D::describe(FieldList<PhysicsMaterial2D>& f) {
    f.field("friction", &PhysicsMaterial2D::friction).field("bounciness", &PhysicsMaterial2D::bounciness);
}

// --- Rigidbody2D ----------------------------------------------------------------

void Rigidbody2D::describe(ComponentFields& f) {
    f.field("bodyType", &Rigidbody2D::bodyType_)
        .field("gravityScale", &Rigidbody2D::gravityScale_)
        .field("mass", &Rigidbody2D::mass_)
        .field("useAutoMass", &Rigidbody2D::useAutoMass_)
        .field("centerOfMass", &Rigidbody2D::centerOfMass_)
        .field("useAutoCenterOfMass", &Rigidbody2D::useAutoCenterOfMass_)
        .field("velocity", &Rigidbody2D::velocity_)
        .field("angularVelocity", &Rigidbody2D::angularVelocity_)
        .field("drag", &Rigidbody2D::drag_)
        .field("angularDrag", &Rigidbody2D::angularDrag_)
        .field("constraints", &Rigidbody2D::constraints_)
        .field("isBullet", &Rigidbody2D::isBullet_)
        .field("simulated", &Rigidbody2D::simulated_);
}

// Leaves the world first, so that it keeps no pointer to a destroyed component.
Rigidbody2D::~Rigidbody2D() {
    if (world_) world_->remove(*this);
}

void Rigidbody2D::onEnable() {
    worldOf(*this).add(*this);
}

void Rigidbody2D::onDisable() {
    if (world_) world_->remove(*this);
}

// A kept object carries its body into the next scene's world, velocity included.
void Rigidbody2D::onSceneChanged(Scene&) {
    if (world_) world_->remove(*this);
    worldOf(*this).add(*this);
}

// The new type is stored before the world is called, because changeBodyType() receives nothing but
// the component.
void Rigidbody2D::setBodyType(BodyType type) {
    if (type == bodyType_) return;
    bodyType_ = type;
    if (body_) world_->changeBodyType(*this);
}

void Rigidbody2D::setGravityScale(float scale) {
    gravityScale_ = scale;
    if (!body_) return;
    body_->SetGravityScale(scale);
    // A sleeping body ignores gravity until it wakes, so the change would otherwise show no
    // effect.
    if (bodyType_ == BodyType::Dynamic) body_->SetAwake(true);
}

// A mass set by hand wins. In automatic mode a dynamic body reports the engine's figure, while
// other cases use autoMass_, since Box2D gives non-dynamic bodies no mass.
float Rigidbody2D::mass() const {
    if (!useAutoMass_) return mass_;
    return body_ && bodyType_ == BodyType::Dynamic ? body_->GetMass() : autoMass_;
}

void Rigidbody2D::setMass(float mass) {
    // Zero and negative values become 0.0001, so the stored mass stays positive.
    mass_ = std::max(mass, 1e-4f);
    useAutoMass_ = false;
    if (body_) world_->applyMass(*this);
}

// Turning the automatic mode off brings back the value in mass_, which it leaves untouched.
void Rigidbody2D::setUseAutoMass(bool autoMass) {
    useAutoMass_ = autoMass;
    if (body_) world_->applyMass(*this);
}

Vec2 Rigidbody2D::centerOfMass() const {
    if (body_ && bodyType_ == BodyType::Dynamic) return fromB2(body_->GetLocalCenter());
    return useAutoCenterOfMass_ ? autoCenter_ : centerOfMass_;
}

void Rigidbody2D::setCenterOfMass(Vec2 center) {
    centerOfMass_ = center;
    useAutoCenterOfMass_ = false;
    if (body_) world_->applyMass(*this);
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (body_) return fromB2(body_->GetWorldCenter());
    // Without a body the same point is worked out from the object's pose: the local center is
    // turned by the rotation and added to the position.
    return position() + rotated(centerOfMass(), rotation());
}

float Rigidbody2D::inertia() const {
    if (!body_ || bodyType_ != BodyType::Dynamic) return 0;
    b2Vec2 c = body_->GetLocalCenter();
    // Box2D gives the inertia about the body's origin, so the parallel axis term is taken off to
    // get it about the center of mass. With inertia 20, mass 2 and a center 3 away from the
    // origin, 20 - 2 * 9 leaves 2.
    return body_->GetInertia() - body_->GetMass() * b2Dot(c, c);
}

Vec2 Rigidbody2D::velocity() const {
    // Simulation changes the engine's velocity, not velocity_, so the stored value is used only
    // while there is no body.
    return body_ ? fromB2(body_->GetLinearVelocity()) : velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (body_) body_->SetLinearVelocity(toB2(v));
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = degreesPerSecond;
    if (body_) body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody2D::setDrag(float linearDamping) {
    drag_ = linearDamping;
    if (body_) body_->SetLinearDamping(linearDamping);
}

void Rigidbody2D::setAngularDrag(float angularDamping) {
    angularDrag_ = angularDamping;
    if (body_) body_->SetAngularDamping(angularDamping);
}

// Only the rotation part goes straight to the engine as fixed rotation. freezeDirty_ marks that
// the constraints changed, and the body is woken so that a sleeping one reacts.
void Rigidbody2D::setConstraints(RigidbodyConstraints2D constraints) {
    constraints_ = constraints;
    if (!body_) return;
    body_->SetFixedRotation(hasFlag(constraints, RigidbodyConstraints2D::FreezeRotation));
    world_->applyMass(*this);  // the engine resets the mass when rotation is frozen or freed
    freezeDirty_ = true;
    body_->SetAwake(true);
}

void Rigidbody2D::setIsBullet(bool bullet) {
    isBullet_ = bullet;
    if (body_) body_->SetBullet(bullet);
}

void Rigidbody2D::setSimulated(bool simulated) {
    simulated_ = simulated;
    if (!body_) return;
    // Has to come before the body is disabled, because Box2D then destroys its contacts and with
    // them the record of what it touches.
    world_->wakeAround(*body_);
    body_->SetEnabled(simulated);
}

bool Rigidbody2D::isAwake() const {
    // A body that is not in a world yet counts as awake.
    return body_ ? body_->IsAwake() : true;
}
void Rigidbody2D::wakeUp() {
    if (body_) body_->SetAwake(true);
}
void Rigidbody2D::sleep() {
    if (body_) body_->SetAwake(false);
}

Vec2 Rigidbody2D::position() const {
    return body_ ? fromB2(body_->GetPosition()) : gameObject()->position().xy();
}

// With a body the world does the move and the angle is kept. Without one the object moves directly
// and keeps its z.
void Rigidbody2D::setPosition(Vec2 p) {
    if (body_)
        world_->teleport(*this, p, body_->GetAngle());
    else
        gameObject()->setPosition({p.x, p.y, gameObject()->position().z});
}

float Rigidbody2D::rotation() const {
    return body_ ? body_->GetAngle() * kRadToDeg : bodyPoseOf(gameObject()->worldMatrix()).angle * kRadToDeg;
}

void Rigidbody2D::setRotation(float degrees) {
    if (body_) {
        world_->teleport(*this, fromB2(body_->GetPosition()), degrees * kDegToRad);
        return;
    }
    // Works with the difference, so turns inherited from parents stay out of the local angle. From
    // 30 to 50 degrees the turn is 20, and the local z gains 20, or loses 20 under a mirrored
    // transform, where local turns run the other way.
    float turn = degrees - rotation();
    Vec3 e = gameObject()->localEulerAngles();
    e.z += bodyPoseOf(gameObject()->worldMatrix()).mirrored ? -turn : turn;
    gameObject()->setLocalEulerAngles(e);
}

// Only notes the wish, body or not. A second call before it is carried out replaces the first.
void Rigidbody2D::movePosition(Vec2 p) {
    hasPendingMove_ = true;
    pendingMove_ = p;
}

// Before a body exists, calls add up in pendingForce_ or pendingImpulse_, depending on the mode.
// With a body the push acts at the center of mass, so it causes no spin, and it wakes the body.
void Rigidbody2D::addForce(Vec2 force, ForceMode mode) {
    if (!body_) {
        (mode == ForceMode::Force ? pendingForce_ : pendingImpulse_) += force;
        return;
    }
    if (mode == ForceMode::Force)
        body_->ApplyForceToCenter(toB2(force), true);
    else
        body_->ApplyLinearImpulseToCenter(toB2(force), true);
}

// --- Collider2D -----------------------------------------------------------------

void Collider2D::describe(ComponentFields& f) {
    f.field("isTrigger", &Collider2D::isTrigger_)
        .field("offset", &Collider2D::offset_)
        .field("sharedMaterial", &Collider2D::sharedMaterial_);
}

Collider2D::~Collider2D() {
    if (world_) world_->remove(*this);
}

void Collider2D::onEnable() {
    worldOf(*this).add(*this);
}

void Collider2D::onDisable() {
    if (world_) world_->remove(*this);
}

void Collider2D::onSceneChanged(Scene&) {
    if (world_) world_->remove(*this);
    touching_.clear();  // contacts of the old world end with it, unreported
    worldOf(*this).add(*this);
}

// The fixtures are not touched here. bounds() sees the flag and syncs the world before it
// measures.
void Collider2D::markShapeChanged() {
    shapeChanged_ = true;
}

void Collider2D::setIsTrigger(bool trigger) {
    // An unchanged value returns early, so it raises neither flag.
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    triggerChanged_ = true;
    markShapeChanged();
}

void Collider2D::setOffset(Vec2 offset) {
    offset_ = offset;
    markShapeChanged();
}

void Collider2D::setSharedMaterial(const PhysicsMaterial2D& material) {
    if (material == sharedMaterial_) return;
    sharedMaterial_ = material;
    markShapeChanged();
}

// owner_ counts only once the collider is attached, and may then be null for one that sits on its
// own body. Until then the search goes up through the object's parents.
Rigidbody2D* Collider2D::attachedRigidbody() const {
    return attached_ ? owner_ : gameObject()->getComponentInParent<Rigidbody2D>();
}

// Merges the world-space boxes of all fixtures. It may sync the world first, so that pending shape
// changes are included. With no fixtures or body the result is a box of zero size at the object's
// position.
Bounds2D Collider2D::bounds() const {
    if (world_ && (!attached_ || shapeChanged_)) world_->sync();
    b2Body* body = owner_ ? owner_->body_ : ownBody_;
    if (!attached_ || fixtures_.empty() || !body) {
        Vec2 p = gameObject()->position().xy();
        return {p, p};
    }
    b2AABB total;
    // b2AABB starts uninitialized, so the first box is copied rather than combined.
    bool first = true;
    for (auto* f : fixtures_) {
        const b2Shape& shape = *f->GetShape();
        // A chain shape has one child per edge, and each child has its own box.
        for (int child = 0; child < shape.GetChildCount(); ++child) {
            b2AABB box;
            shape.ComputeAABB(&box, body->GetTransform(), child);
            if (first)
                total = box;
            else
                total.Combine(box);
            first = false;
        }
    }
    return {fromB2(total.lowerBound), fromB2(total.upperBound)};
}

// --- shapes ---------------------------------------------------------------------

ShapeBuilder::ShapeBuilder(Collider2D& collider, b2Body& body, const Affine2& toBody,
                           std::vector<Vec2>& scratch)
    : collider_(collider), body_(body), toBody_(toBody), scratch_(scratch) {
    def_.friction = collider.sharedMaterial_.friction;
    def_.restitution = collider.sharedMaterial_.bounciness;
    def_.isSensor = collider.isTrigger_;
    def_.density = 0;  // the body's mass is worked out by the physics layer
    // Leads from an engine fixture back to the collider it belongs to.
    def_.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
}

// Returns the longer of the two transformed axes, as a Box2D radius cannot stretch differently in
// x and y. With scale 2 by 3, a radius of 1 becomes 3.
float ShapeBuilder::scale() const {
    return std::max(std::sqrt(toBody_.a * toBody_.a + toBody_.c * toBody_.c),
                    std::sqrt(toBody_.b * toBody_.b + toBody_.d * toBody_.d));
}

void ShapeBuilder::add(const b2Shape& shape) {
    def_.shape = &shape;
    // CreateFixture() copies the shape, so callers may pass one from their own stack.
    collider_.fixtures_.push_back(body_.CreateFixture(&def_));
}

// Leaves the body-space points in scratch_, which the next call overwrites. Points that are not
// finite are skipped, and so is a point within weld of the last one kept. A weld of 0 therefore
// drops only exact repeats that follow each other.
void ShapeBuilder::toBodyPoints(std::span<const Vec2> points, Vec2 offset, float weld) {
    scratch_.clear();
    for (Vec2 p : points) {
        Vec2 q = toBody_.apply(p + offset);
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        if (scratch_.empty() || distance(q, scratch_.back()) > weld) scratch_.push_back(q);
    }
    // Mirrored lines run the other way, so a one-sided chain keeps its solid side.
    if (toBody_.det() < 0) std::reverse(scratch_.begin(), scratch_.end());
}

void ShapeBuilder::polygon(std::span<const Vec2> points, Vec2 offset, float rounding) {
    toBodyPoints(points, offset, 0);
    // Box2D turns bad polygons into a 2 m box in release builds: only checked pieces go in.
    if (!tidyConvexPiece(scratch_, kWeldDistance, kMinPieceArea)) return;
    // The array is fixed, so scratch_ must hold no more than b2_maxPolygonVertices points. A box
    // has four, and convexPieces() splits pieces above its own vertex limit.
    b2Vec2 vs[b2_maxPolygonVertices];
    for (size_t i = 0; i < scratch_.size(); ++i) vs[i] = toB2(scratch_[i]);
    b2PolygonShape shape;
    shape.Set(vs, static_cast<int32>(scratch_.size()));
    // The radius lies outside the corners and grows the shape: a box 1 wide with edge radius 0.1
    // is 1.2 wide at scale 1. It does not go below Box2D's own skin radius.
    shape.m_radius = std::max(b2_polygonRadius, rounding * scale());
    add(shape);
}

void ShapeBuilder::circle(Vec2 center, float radius) {
    float r = radius * scale();
    Vec2 c = toBody_.apply(center);
    // Written as a negated comparison so that a NaN radius is rejected as well as one that is too
    // small.
    if (!(r >= kWeldDistance) || !std::isfinite(r) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
    b2CircleShape shape;
    shape.m_p = toB2(c);
    shape.m_radius = r;
    add(shape);
}

// Makes a separate two-sided edge for each pair of neighbors, so four points give three fixtures.
// Welding by b2_linearSlop first removes edges of almost no length.
void ShapeBuilder::segments(std::span<const Vec2> points, Vec2 offset) {
    toBodyPoints(points, offset, b2_linearSlop);
    for (size_t i = 0; i + 1 < scratch_.size(); ++i) {
        b2EdgeShape shape;
        shape.SetTwoSided(toB2(scratch_[i]), toB2(scratch_[i + 1]));
        add(shape);
    }
}

// Makes one fixture that collides on one side only. Box2D knows the neighbors of each edge in a
// chain, which lets bodies slide over the joints without catching.
void ShapeBuilder::chain(std::span<const Vec2> points, Vec2 offset) {
    toBodyPoints(points, offset, b2_linearSlop);
    size_t n = scratch_.size();
    if (n < 2) return;
    std::vector<b2Vec2> vs(n);
    for (size_t i = 0; i < n; ++i) vs[i] = toB2(scratch_[i]);
    // The open ends need a neighbor too, so the end edges are extended straight on: points
    // starting (0, 0), (1, 0) get (-1, 0) before them.
    b2Vec2 before = vs[0] + (vs[0] - vs[1]);
    b2Vec2 after = vs[n - 1] + (vs[n - 1] - vs[n - 2]);
    b2ChainShape shape;
    shape.CreateChain(vs.data(), static_cast<int32>(n), before, after);
    add(shape);
}

void BoxCollider2D::describe(ComponentFields& f) {
    Collider2D::describe(f);
    f.field("size", &BoxCollider2D::size_).field("edgeRadius", &BoxCollider2D::edgeRadius_);
}

void BoxCollider2D::setSize(Vec2 size) {
    size_ = size;
    markShapeChanged();
}

void BoxCollider2D::setEdgeRadius(float radius) {
    edgeRadius_ = radius;
    markShapeChanged();
}

void BoxCollider2D::buildShapes(ShapeBuilder& builder) const {
    Vec2 h = size_ * 0.5f;
    // Half extents around the origin, counterclockwise: size (2, 1) gives corners at x = -1 and 1
    // and y = -0.5 and 0.5. The builder adds the offset.
    const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    builder.polygon(corners, offset(), edgeRadius_);
}

void CircleCollider2D::describe(ComponentFields& f) {
    Collider2D::describe(f);
    f.field("radius", &CircleCollider2D::radius_);
}

void CircleCollider2D::setRadius(float radius) {
    radius_ = radius;
    markShapeChanged();
}

void CircleCollider2D::buildShapes(ShapeBuilder& builder) const {
    builder.circle(offset(), radius_);
}

void EdgeCollider2D::describe(ComponentFields& f) {
    Collider2D::describe(f);
    f.field("points", &EdgeCollider2D::points_).field("chain", &EdgeCollider2D::chain_);
}

void EdgeCollider2D::setPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    markShapeChanged();
}

void EdgeCollider2D::setChain(bool chain) {
    chain_ = chain;
    markShapeChanged();
}

// Chain mode makes the line solid on one side, while separate segments block from both.
void EdgeCollider2D::buildShapes(ShapeBuilder& builder) const {
    if (chain_)
        builder.chain(points_, offset());
    else
        builder.segments(points_, offset());
}

void PolygonCollider2D::describe(ComponentFields& f) {
    Collider2D::describe(f);
    f.field("points", &PolygonCollider2D::points_).field("pieces", &PolygonCollider2D::pieces_);
}

// The outline and ready-made pieces exclude each other. convexPieces() prefers pieces_, so old
// pieces left in place would hide the new outline.
void PolygonCollider2D::setPath(std::vector<Vec2> points) {
    points_ = std::move(points);
    pieces_.clear();
    splitStale_ = true;
    markShapeChanged();
}

void PolygonCollider2D::setConvexPieces(std::vector<ConvexPiece> pieces) {
    pieces_ = std::move(pieces);
    points_.clear();
    splitStale_ = true;
    markShapeChanged();
}

// Box2D polygons must be convex and small, so the split is computed on first use and kept in
// split_ until a setter marks it stale. The returned reference stays the same object, but its
// content changes with the next split.
const std::vector<ConvexPiece>& PolygonCollider2D::convexPieces() const {
    if (splitStale_) {
        split_.clear();
        if (pieces_.empty()) {
            split_ = decomposePolygon(points_);
        } else {
            // Pieces over the vertex limit are split further rather than lost.
            for (const auto& piece : pieces_) {
                // Pieces within the limit are taken as they are, without another check for
                // convexity here.
                if (piece.size() <= static_cast<size_t>(kMaxConvexPieceVertices))
                    split_.push_back(piece);
                else
                    for (auto& sub : decomposePolygon(piece)) split_.push_back(std::move(sub));
            }
        }
        splitStale_ = false;
    }
    return split_;
}

void PolygonCollider2D::buildShapes(ShapeBuilder& builder) const {
    // Each piece becomes a fixture of its own, and polygon() may leave out one that is too small.
    for (const auto& piece : convexPieces()) builder.polygon(piece, offset());
}

// --- registration ---------------------------------------------------------------

void registerPhysicsComponents() {
    // Makes the concrete types known by name. The shared bases Collider2D and Joint2D are not
    // registered.
    auto& r = ComponentRegistry::instance();
    r.add<Rigidbody2D>("Rigidbody2D");
    r.add<BoxCollider2D>("BoxCollider2D");
    r.add<CircleCollider2D>("CircleCollider2D");
    r.add<EdgeCollider2D>("EdgeCollider2D");
    r.add<PolygonCollider2D>("PolygonCollider2D");
    r.add<TargetJoint2D>("TargetJoint2D");
    r.add<HingeJoint2D>("HingeJoint2D");
}

}  // namespace ink
