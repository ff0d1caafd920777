// Contacts: which layers meet, Box2D's begin and end reports counted per collider
// pair during the step, and their delivery to the objects after it.
#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics_internal.h"

namespace ink {

bool PhysicsWorldImpl::layersCollide(int a, int b) const {
    return ProjectSettings::instance().layersCollide(a, b) && !ignores(a, b);
}

void PhysicsWorldImpl::ignoreLayerCollision(int a, int b, bool ignore) {
    // ignores() masks its arguments with & 31, so layer 33 would pass as layer 1; out-of-range
    // numbers are turned away before they can index ignored_ or shift past 32 bits.
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::error("physics: ignoreLayerCollision: no layer " + std::to_string(a < 0 || a > 31 ? a : b));
        return;
    }
    if (ignores(a, b) == ignore) return;
    // Both rows are written so that the order of the layers never matters: ignoring 3 and 5 sets
    // bit 5 in ignored_[3] and bit 3 in ignored_[5].
    if (ignore) {
        ignored_[a] |= 1u << b;
        ignored_[b] |= 1u << a;
    } else {
        ignored_[a] &= ~(1u << b);
        ignored_[b] &= ~(1u << a);
    }
    // Box2D keeps its filter decision for contacts that already exist, so attached colliders on
    // either layer have to be refiltered for the new rule to reach them.
    for (auto* c : colliders_)
        if (c->attached_ && (c->layer_ == a || c->layer_ == b)) refilter(*c);
}

bool PhysicsWorldImpl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    return layersCollide(colliderOf(a)->layer_, colliderOf(b)->layer_);
}

// The result points into touching_, so it is valid only until that list next grows or shrinks.
Collider2D::Touching* PhysicsWorldImpl::findTouching(Collider2D& c, const Collider2D* other) {
    for (auto& t : c.touching_)
        if (t.other == other) return &t;
    return nullptr;
}

void PhysicsWorldImpl::forgetTouching(Collider2D& c, const Collider2D* other) {
    std::erase_if(c.touching_, [&](const Collider2D::Touching& t) { return t.other == other; });
}

// An exit carries no point, normal or velocity; handlers get the default values.
void PhysicsWorldImpl::queueExit(Collider2D& a, Collider2D& b, bool trigger) {
    events_.push_back({Ref<Collider2D>(&a), Ref<Collider2D>(&b), {}, {}, {}, trigger, false});
}

// Counts fixture contacts per collider pair, so a collider of many pieces
// begins and ends once. Only records: the world is mid-step here.
void PhysicsWorldImpl::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D& a = *colliderOf(fa);
    Collider2D& b = *colliderOf(fb);
    bool trigger = fa->IsSensor() || fb->IsSensor();
    Collider2D::Touching* ta = findTouching(a, &b);
    // A pair is recorded on both colliders, and the two counts go up and down together.
    if (!ta) {
        a.touching_.push_back({&b, 0, trigger, false});
        b.touching_.push_back({&a, 0, trigger, false});
        ta = &a.touching_.back();
    }
    // Looked up only now because the push_back above may have moved b's list.
    Collider2D::Touching* tb = findTouching(b, &a);
    ++ta->contacts;
    ++tb->contacts;
    // Against a polygon of three pieces the count runs 1, 2, 3, and only the first contact goes on
    // to report.
    if (ta->contacts > 1) return;
    // A rebuild took the count to zero but left the record. If the pair changed between solid and
    // trigger meanwhile, the old kind gets its exit here, before the enter of the new kind queued
    // below.
    if (ta->suspended) {
        ta->suspended = tb->suspended = false;
        if (ta->trigger == trigger) return;  // the same touch, rebuilt
        queueExit(a, b, ta->trigger);
    }
    ta->trigger = tb->trigger = trigger;

    ContactEvent e{Ref<Collider2D>(&a), Ref<Collider2D>(&b), {}, {}, {}, trigger, true};
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    // Fallback for triggers, whose contacts have no manifold points: boxes centred at (0, 0) and
    // (2, 0) give (1, 0).
    b2Vec2 point = 0.5f * (fa->GetAABB(contact->GetChildIndexA()).GetCenter() +
                           fb->GetAABB(contact->GetChildIndexB()).GetCenter());
    if (!trigger && contact->GetManifold()->pointCount > 0) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        int n = contact->GetManifold()->pointCount;
        // Two manifold points mean the shapes touch along a side, so the middle of that stretch is
        // reported.
        point = n == 2 ? 0.5f * (wm.points[0] + wm.points[1]) : wm.points[0];
        e.normal = fromB2(wm.normal);
    }
    e.point = fromB2(point);
    e.relativeVelocity =
        fromB2(bb->GetLinearVelocityFromWorldPoint(point) - ba->GetLinearVelocityFromWorldPoint(point));
    events_.push_back(e);
}

void PhysicsWorldImpl::EndContact(b2Contact* contact) {
    Collider2D& a = *colliderOf(contact->GetFixtureA());
    Collider2D& b = *colliderOf(contact->GetFixtureB());
    Collider2D::Touching* ta = findTouching(a, &b);
    Collider2D::Touching* tb = findTouching(b, &a);
    if (!ta || !tb) return;
    --ta->contacts;
    --tb->contacts;
    if (ta->contacts > 0) return;
    // With suspendEnds_ set the record stays, so a BeginContact in the coming step can take the
    // touch up again without an exit and enter. Listing one collider is enough, as
    // settleSuspended() clears both sides.
    if (a.suspendEnds_ || b.suspendEnds_) {
        ta->suspended = tb->suspended = true;
        rebuilt_.push_back(a.suspendEnds_ ? &a : &b);
        return;
    }
    // Copied first, because forgetTouching() erases the record ta points to.
    bool trigger = ta->trigger;
    forgetTouching(a, &b);
    forgetTouching(b, &a);
    queueExit(a, b, trigger);
}

// Pairs a rebuild let go of and the step did not find again have ended.
void PhysicsWorldImpl::settleSuspended() {
    for (auto* c : rebuilt_) {
        for (size_t i = 0; i < c->touching_.size();) {
            // A copy, since the erase below would leave a reference on the wrong entry. After an
            // erase i stays put, as the next record has moved into its place. A collider listed
            // twice in rebuilt_ finds nothing left the second time.
            Collider2D::Touching t = c->touching_[i];
            if (t.suspended && t.contacts == 0) {
                c->touching_.erase(c->touching_.begin() + static_cast<std::ptrdiff_t>(i));
                forgetTouching(*t.other, c);
                queueExit(*c, *t.other, t.trigger);
            } else {
                ++i;
            }
        }
    }
    rebuilt_.clear();
}

void PhysicsWorldImpl::deliver() {
    if (events_.empty()) return;
    // Whatever handlers cause (a collider disabled, an object moved) is reported after the next step.
    delivering_.swap(events_);
    for (const ContactEvent& e : delivering_) {
        for (bool receiverIsA : {true, false}) {
            const Ref<Collider2D>& receiver = receiverIsA ? e.a : e.b;
            const Ref<Collider2D>& other = receiverIsA ? e.b : e.a;
            Collider2D* r = receiver.get();
            // With either party gone the event is dropped for both directions, including a second
            // one still to come.
            if (!r || !other) break;
            // The objects are held as Refs because handlers run by the first deliverTo() may
            // destroy them before the second.
            Ref<GameObject> own(r->gameObject());
            Rigidbody2D* body = r->attachedRigidbody();
            Ref<GameObject> bodyObject(body ? body->gameObject() : nullptr);
            deliverTo(own, receiver, other, e, receiverIsA);
            // A collider on a child object reports to the child's components, then to those of the
            // body's object; when both are the same object it is told once.
            if (bodyObject && bodyObject.get() != own.get())
                deliverTo(bodyObject, receiver, other, e, receiverIsA);
        }
    }
    delivering_.clear();
}

void PhysicsWorldImpl::deliverTo(const Ref<GameObject>& object, const Ref<Collider2D>& receiver,
                                 const Ref<Collider2D>& other, const ContactEvent& e, bool receiverIsA) {
    // Handlers may add or remove components, so the loop goes by index and reads the size afresh
    // each time round.
    for (size_t i = 0;; ++i) {
        // Handlers may remove either party at once; stop as soon as one is gone.
        GameObject* o = object.get();
        Collider2D* self = receiver.get();
        Collider2D* them = other.get();
        if (!o || !self || !them || i >= o->components().size()) return;
        Component* target = o->components()[i].get();
        if (!target->isLive()) continue;
        Collision2D col;
        col.collider = them;
        col.otherCollider = self;
        col.gameObject = them->gameObject();
        col.rigidbody = them->attachedRigidbody();
        col.point = e.point;
        // The stored normal runs from a to b and the velocity is b's minus a's, so each receiver
        // needs one of them flipped. If a falls at (0, -5) onto a resting b, the event holds
        // normal (0, -1) and velocity (0, 5): a receives (0, 1) and (0, 5), b receives (0, -1) and
        // (0, -5).
        col.normal = receiverIsA ? -e.normal : e.normal;
        col.relativeVelocity = receiverIsA ? e.relativeVelocity : -e.relativeVelocity;
        if (e.trigger) {
            if (e.begin)
                target->onTriggerEnter(col);
            else
                target->onTriggerExit(col);
        } else if (e.begin) {
            target->onCollisionEnter(col);
        } else {
            target->onCollisionExit(col);
        }
    }
}

}  // namespace ink
