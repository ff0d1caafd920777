/*
 * Owns a tree of game objects and drives their components: it takes objects in, runs callbacks and
 * coroutine routines, and tears objects down. Components going live or leaving are entered in or
 * blanked from the per-callback lists through onComponentLive, and get their update callbacks only
 * once runPendingStarts has started them. destroy only queues and flushDestroyed carries it out,
 * while destroyImmediate acts at once. Because handlers can change the scene in the middle of a
 * pass, list slots and routine handles are emptied in place and swept out later.
 */
#include "platform/scene.h"

#include <algorithm>

namespace ink {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    // Objects go first so their components can still reach the systems while leaving.
    while (!roots_.empty()) destroyNow(roots_.back().get());
    // A coroutine handle does not free its frame by itself, so routines still waiting are
    // destroyed by hand.
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    return adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

// Takes ownership of a non-null object and returns a plain pointer that stays valid until the
// object is destroyed. The object is already in its final list when refreshActive runs; one
// without a parent counts as being under an active parent.
GameObject* Scene::adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
    GameObject* raw = root.get();
    raw->setSceneRecursive(this);
    raw->parent_ = parent;
    raw->markPoseDirty();
    if (parent)
        parent->children_.push_back(std::move(root));
    else
        roots_.push_back(std::move(root));
    raw->refreshActive(parent ? parent->activeInHierarchy() : true);
    return raw;
}

// Hands a root back to the caller with its whole subtree; anything that is not a root of this
// scene gives null. Its routines are destroyed, not carried along.
std::unique_ptr<GameObject> Scene::release(GameObject* root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    roots_.erase(it);
    // Leave this scene's lists quietly: a kept object is not disabled by a scene change.
    std::vector<GameObject*> stack{owned.get()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components_) {
            if (c->live_) onComponentLive(*c, false);
            stopRoutines(*c);
        }
        o->scene_ = nullptr;
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    return owned;
}

// The mark keeps an object from being queued twice, and find passes over it from this moment
// although it still exists until the flush.
void Scene::destroy(GameObject* object) {
    if (!object || object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    destroyQueue_.emplace_back(object);
}

void Scene::destroy(Component* component) {
    if (component) destroyComponentQueue_.emplace_back(component);
}

void Scene::destroyImmediate(GameObject* object) {
    if (object) destroyNow(object);
}

void Scene::destroyImmediate(Component* component) {
    if (component) destroyComponentNow(component);
}

void Scene::flushDestroyed() {
    // Handlers of removed objects may remove more; keep going until nothing is queued.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // The queue is moved out first, so handlers that queue more removals fill a fresh queue
        // instead of growing the one being walked.
        auto components = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& c : components)
            if (auto* raw = c.get()) destroyComponentNow(raw);
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& o : objects)
            if (auto* raw = o.get()) destroyNow(raw);
    }
    compactLists();
}

void Scene::destroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    GameObject* owner = c->object_;
    if (c->live_) {
        c->live_ = false;
        onComponentLive(*c, false);
        c->onDisable();
    }
    stopRoutines(*c);
    if (c->awoken_) c->onDestroy();
    c->destroyed_ = true;
    auto& list = owner->components_;
    // Looked up only now, since the handlers above may have changed the owner's list. Erasing
    // frees the component, so c must not be used afterwards.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void Scene::destroyNow(GameObject* object) {
    // Children first, then the object's own components, as removal runs bottom up.
    object->tearingDown_ = true;
    object->refreshActive(false);
    // The walk puts parents before their children, and reading it backwards gives children first.
    // With A holding B and C, and B holding D, order is A, C, B, D, so onDestroy runs for D, B, C,
    // A.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        for (auto& c : (*it)->components_) {
            if (c->destroyed_) continue;
            stopRoutines(*c);
            if (c->awoken_) c->onDestroy();
            c->destroyed_ = true;
        }
    }
    auto& list = object->parent_ ? object->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == object; });
    // Dropping this one owning pointer frees the object and, through the children lists,
    // everything below it.
    if (it != list.end()) list.erase(it);
}

// Depth first, parents before children; pushing in reverse makes the earliest sibling come off the
// stack first. An inactive object hides its whole subtree unless includeInactive is set.
GameObject* Scene::find(std::string_view name, bool includeInactive) const {
    std::vector<const GameObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (!includeInactive && !o->activeInHierarchy()) continue;
        if (o->name == name && !o->pendingDestroy_) return const_cast<GameObject*>(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

// Bit i of callbacks_ stands for lists_[i]: a value of 5 enters the component in lists 0 and 2,
// the update and late update lists of runCallbacks.
void Scene::onComponentLive(Component& c, bool live) {
    for (int i = 0; i < kCallbackListCount; ++i) {
        if (!(c.callbacks_ & (1u << i))) continue;
        auto& list = lists_[i];
        if (live) {
            list.push_back(&c);
        } else {
            // Blanked, not erased: runCallbacks may be walking this list by index, and shifting
            // the later entries down would make it skip one.
            auto it = std::find(list.begin(), list.end(), &c);
            if (it != list.end()) {
                *it = nullptr;
                listsDirty_ = true;
            }
        }
    }
    if (live && !c.started_) pendingStart_.push_back(&c);
    if (!live) std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
}

// Moves entries to new positions, so it must not run while runCallbacks is walking a list.
void Scene::compactLists() {
    if (!listsDirty_) return;
    for (auto& list : lists_) std::erase(list, nullptr);
    listsDirty_ = false;
}

void Scene::runPendingStarts() {
    // A start may create objects; they start in the same pass.
    while (!pendingStart_.empty()) {
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (Component* c : batch) {
            if (!c || c->started_ || !c->live_) continue;
            // Set before the call, so a component that is switched off and on inside start() is
            // not queued to start again.
            c->started_ = true;
            c->start();
        }
    }
}

void Scene::runCallbacks(CallbackBit which) {
    // These numbers must agree with the bit positions onComponentLive uses to fill the lists.
    int index = which == kOnUpdate ? 0 : which == kOnFixedUpdate ? 1 : 2;
    auto& list = lists_[index];
    // Goes by index and rereads the size because a callback may append to the list and move its
    // storage. Components added during the pass are reached too, but skipped if not yet started.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->live_ || !c->started_) continue;
        switch (which) {
            case kOnUpdate: c->update(); break;
            case kOnFixedUpdate: c->fixedUpdate(); break;
            case kOnLateUpdate: c->lateUpdate(); break;
        }
    }
}

void Scene::runFixedStep(float dt) {
    runCallbacks(kOnFixedUpdate);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(dt);
}

void Scene::beginFrame() {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame();
}

void Scene::endFrame() {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
}

void Scene::broadcastApplicationPause(bool paused) {
    for (auto* c : findComponents<Component>()) c->onApplicationPause(paused);
}

void Scene::broadcastApplicationFocus(bool focused) {
    for (auto* c : findComponents<Component>()) c->onApplicationFocus(focused);
}

// --- timed routines ---------------------------------------------------------

void Scene::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    RoutineEntry entry{&owner, owner.lifeToken(), h, 0};
    resume(entry, realNow_);
    if (!entry.handle) return;
    routines_.push_back(std::move(entry));
}

// Only real-time waits need a wake time: 0.5 seconds armed at 10.0 gives 10.5. Scaled waits are
// counted down in runRoutines instead.
void Scene::armWait(RoutineEntry& e, double realNow) {
    auto& w = e.handle.promise().wait;
    if (w.kind == RoutineWait::Kind::RealSeconds) e.realWakeAt = realNow + w.seconds;
}

void Scene::resume(RoutineEntry& e, double realNow) {
    Routine::Handle h = e.handle;
    // Cleared so that an old wait is not taken for a new one; a routine that suspends without
    // setting a wait is due again on the next pass.
    h.promise().wait = {};
    h.resume();
    if (h.done()) {
        h.destroy();
        e.handle = {};
        return;
    }
    armWait(e, realNow);
}

void Scene::runRoutines(double scaledDelta, double realNow) {
    realNow_ = realNow;
    // Routines started during this pass lie beyond n and wait for the next one, having already run
    // their first part in startRoutine.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.handle) continue;
        if (e.ownerAlive.expired() || !e.owner->live_) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        auto& w = e.handle.promise().wait;
        bool due = false;
        switch (w.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::NextFrame: due = true; break;
            case RoutineWait::Kind::ScaledSeconds:
                // Counts down in the promise itself: a wait of 0.05 with frames of 0.02 goes to
                // 0.03, 0.01, then -0.01, and resumes on the third.
                w.seconds -= scaledDelta;
                due = w.seconds <= 1e-6;  // frame times are floats
                break;
            case RoutineWait::Kind::RealSeconds: due = realNow + 1e-6 >= e.realWakeAt; break;
            case RoutineWait::Kind::Until: due = !w.condition || w.condition(); break;
        }
        if (!due) continue;
        // Resuming may start routines (growing the vector): work on a copy of the entry.
        RoutineEntry copy = e;
        // Emptied so that stopRoutines, if called from inside the routine, cannot destroy the
        // frame that is running. Afterwards the slot is reached by index, as e may point into
        // storage the vector has left.
        e.handle = {};
        resume(copy, realNow);
        if (copy.handle) routines_[i] = copy;
    }
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// Entries stay in place with an empty handle, because this can be called while runRoutines is
// going through them; the end of that pass removes them.
void Scene::stopRoutines(const Component& owner) {
    for (auto& e : routines_)
        if (e.owner == &owner && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
}

}  // namespace ink
