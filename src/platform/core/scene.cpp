/*
 * Owns the root objects of a running scene and drives their components through starts, updates,
 * fixed steps, timed routines and removal. Trees come in through adopt or adoptAll and go out
 * through release or the destroy calls, while onComponentLive enters components in the callback
 * and start lists or takes them out. Handlers may add or remove objects during a walk, so lists
 * are walked by index, a leaving component becomes a null entry, and the gaps are closed later.
 * Ref handles show whether an object survived the handlers it was just sent through.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/frame_stats.h"
#include "platform/core/time.h"

namespace ink {

namespace {
// Ids stay unique across scenes, since routines of kept objects move between them.
RoutineId g_lastRoutineId = 0;

// Visits a parent before its children and siblings in their order, which is why they are pushed in
// reverse. The children are read after fn returns, so fn must not free the object it is given.
template <class Fn>
void forEachInTree(GameObject& root, Fn&& fn) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        fn(*o);
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
    }
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    destroyAllObjects();
}

// Looks at roots_ afresh on each turn, since handlers run by destroyNow may add or remove roots.
void Scene::destroyAllObjects() {
    // Objects go first so their components can still reach the systems while leaving.
    while (!roots_.empty()) {
        GameObject* last = roots_.back().get();
        if (last->tearingDown_)
            roots_.pop_back();  // a removal of it is under way further up the stack; just let go
        else
            destroyNow(last);
    }
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    return adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

// The tree is linked, owned and relisted before refreshActive, so handlers that run during
// activation find it in place. If one of them removes the object, the Ref is empty and null is
// returned.
GameObject* Scene::adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
    GameObject* raw = root.get();
    Ref<GameObject> alive = raw;
    raw->setSceneRecursive(this);
    raw->parent_ = parent;
    raw->markPoseDirty();
    if (parent)
        parent->children_.push_back(std::move(root));
    else
        roots_.push_back(std::move(root));
    relistArrivingTree(*raw);
    raw->refreshActive(parent ? parent->activeInHierarchy() : true);
    return alive.get();
}

// Works in two passes so that the first root to wake can already find the others. Its handlers may
// also remove a root that has not had its turn, hence the Refs.
void Scene::adoptAll(std::vector<std::unique_ptr<GameObject>> roots) {
    std::vector<Ref<GameObject>> arrived;
    for (auto& root : roots) {
        if (!root) continue;
        GameObject* raw = root.get();
        arrived.emplace_back(raw);
        raw->setSceneRecursive(this);
        raw->parent_ = nullptr;
        raw->markPoseDirty();
        roots_.push_back(std::move(root));
        relistArrivingTree(*raw);
    }
    for (auto& r : arrived)
        if (GameObject* raw = r.get()) raw->refreshActive(true);
}

// A tree released by another scene arrives live: its enabled components join this
// scene's lists again and its routines carry on here.
void Scene::relistArrivingTree(GameObject& root) {
    forEachInTree(root, [&](GameObject& o) {
        // The former scene's flush skips objects that are no longer its own, and destroy ignores
        // an object already marked. Without this line a removal asked for before the move would be
        // lost.
        if (o.pendingDestroy_) destroyQueue_.emplace_back(&o);
        for (auto& c : o.components_) {
            if (c->live_) onComponentLive(*c, true);
            // The wait sits inside the coroutine, so it continues where it was, and the id is kept
            // so stopRoutine still works with it.
            for (auto& carried : c->carried_)
                routines_.push_back({c.get(), c->lifeToken(), carried.routine.release(), carried.id});
            c->carried_.clear();
        }
    });
}

// Works for roots only and gives null for other objects. The caller becomes the owner; the
// components stay live and their routines travel along in carried_.
std::unique_ptr<GameObject> Scene::release(GameObject* root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    roots_.erase(it);
    // Leave this scene's lists quietly: a kept object is not disabled by a scene change.
    std::unordered_set<const Component*> leaving;
    forEachInTree(*owned, [&](GameObject& o) {
        for (auto& c : o.components_) {
            if (c->live_) onComponentLive(*c, false);
            leaving.insert(c.get());
        }
        o.scene_ = nullptr;
    });
    for (auto& e : routines_) {
        if (!e.handle || !leaving.count(e.owner)) continue;
        if (e.running) {  // cannot move a routine that is executing: it ends here
            e.stopped = true;
            continue;
        }
        e.owner->carried_.push_back({e.id, Routine(e.handle)});
        // Emptied so that the frame, which now belongs to the carried Routine, is not freed from
        // here as well.
        e.handle = {};
    }
    return owned;
}

// The object stays in the scene until flushDestroyed; asking again before then changes nothing.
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
        // Taken out of the member first, because handlers may queue more removals while this batch
        // is walked.
        auto components = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& c : components)
            if (auto* raw = c.get(); raw && raw->object_->scene_ == this) destroyComponentNow(raw);
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& o : objects)
            if (auto* raw = o.get(); raw && raw->scene_ == this) destroyNow(raw);
    }
    compactLists();
}

void Scene::destroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    Ref<Component> alive = c;
    if (c->live_) {
        // Cleared before onDisable runs, so a removal requested from inside it does not call
        // onDisable again.
        c->live_ = false;
        onComponentLive(*c, false);
        c->stopAllRoutines();
        c->onDisable();
        if (!alive || c->destroyed_) return;  // onDisable removed it (or its object) already
    }
    // Also covers a component that was not live, and routines that onDisable itself may have
    // started.
    stopRoutines(*c);
    c->destroyed_ = true;  // before onDestroy, so a second removal from there is a no-op
    if (c->awoken_) c->onDestroy();
    if (!alive) return;
    auto& list = c->object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void Scene::destroyNow(GameObject* object) {
    if (object->tearingDown_) return;  // already on its way out (asked again from a callback)
    Ref<GameObject> alive = object;
    std::vector<Ref<GameObject>> order;
    // Marks the whole tree first, so a handler asking to remove part of it is turned away at the
    // top. With children A and B the order is root, A, B; walked backwards, onDestroy runs for B,
    // A and then the root.
    forEachInTree(*object, [&](GameObject& o) {
        o.tearingDown_ = true;
        order.emplace_back(&o);
    });
    object->refreshActive(false);
    // Children first, then the object's own components, as removal runs bottom up.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = it->get();
        if (!o) continue;
        // A list of Refs, since an onDestroy may change components_ during the walk.
        std::vector<Ref<Component>> components;
        for (auto& c : o->components_) components.emplace_back(c.get());
        for (auto& ref : components) {
            Component* c = ref.get();
            if (!c || c->destroyed_) continue;
            stopRoutines(*c);
            c->destroyed_ = true;
            if (c->awoken_) c->onDestroy();
        }
    }
    // A handler may have emptied the scene meanwhile, in which case destroyAllObjects has already
    // let go of this root.
    if (!alive) return;
    // This list owns the object, so erasing its entry frees it and what is left below it.
    if (auto* list = object->siblings()) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == object; });
        if (it != list->end()) list->erase(it);
    }
}

// A name with a slash is a path: "A/B/C" looks for "B/C" under each root called "A" until one has
// it. A plain name finds the first match, parents before children.
GameObject* Scene::find(std::string_view name, bool includeInactive) const {
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        std::string_view first = name.substr(0, slash);
        for (auto& r : roots_) {
            if (r->name != first) continue;
            GameObject* o = r->find(name.substr(slash + 1));
            if (o && (includeInactive || o->activeInHierarchy())) return o;
        }
        return nullptr;
    }
    std::vector<const GameObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        // Skips the whole branch, as nothing under an inactive object is active.
        if (!includeInactive && !o->activeInHierarchy()) continue;
        if (o->name == name) return const_cast<GameObject*>(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

void Scene::onComponentLive(Component& c, bool live) {
    for (int i = 0; i < kCallbackListCount; ++i) {
        // Bit i of the mask stands for lists_[i]. A mask of 5 has bits 0 and 2 set and joins the
        // lists that runCallbacks uses for update and late update.
        if (!(c.callbacks_ & (1u << i))) continue;
        auto& list = lists_[i];
        if (live) {
            list.push_back(&c);
        } else {
            auto it = std::find(list.begin(), list.end(), &c);
            if (it != list.end()) {
                *it = nullptr;
                listsDirty_ = true;
            }
        }
    }
    if (live && !c.started_) pendingStart_.push_back(&c);
    // Set to null and not erased, because runPendingStarts may be walking this list by index right
    // now.
    if (!live) std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
}

void Scene::compactLists() {
    if (!listsDirty_) return;
    for (auto& list : lists_) std::erase(list, nullptr);
    listsDirty_ = false;
}

void Scene::runPendingStarts() {
    // Walked in place: a start may create objects (they start in this same pass) or
    // remove components still waiting (their entries turn null).
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        pendingStart_[i] = nullptr;
        if (c->started_ || !c->live_) continue;
        // Set before start, so a component switched off and on from inside it is not queued for a
        // second start.
        c->started_ = true;
        c->start();
    }
    pendingStart_.clear();
}

void Scene::runCallbacks(CallbackBit which) {
    int index = which == kOnUpdate ? 0 : which == kOnFixedUpdate ? 1 : 2;
    auto& list = lists_[index];
    // The size is read again on each turn, so components added meanwhile are reached, but the
    // started_ test holds them back until they have had their start.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->live_ || !c->started_) continue;
        switch (which) {
            case kOnUpdate:
                c->update();
                break;
            case kOnFixedUpdate:
                c->fixedUpdate();
                break;
            case kOnLateUpdate:
                c->lateUpdate();
                break;
        }
    }
}

void Scene::runFixedStep(float dt) {
    runPendingStarts();  // made by the previous step's callbacks or contacts
    runCallbacks(kOnFixedUpdate);
    FramePhaseScope phase(FramePhase::Physics);  // the world step and its contacts
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(dt);
}

void Scene::beginFrame() {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame();
}

void Scene::endFrame() {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
}

namespace {
// Gathers Refs first and checks each again before its call, since one handler may remove or
// disable a component further down the list.
template <class Fn>
void forEachLive(const Scene& scene, Fn&& fn) {
    std::vector<Ref<Component>> live;
    for (auto* c : scene.findComponents<Component>())
        if (c->isLive()) live.emplace_back(c);
    for (auto& r : live)
        if (Component* c = r.get(); c && c->isLive()) fn(*c);
}
}  // namespace

void Scene::broadcastApplicationPause(bool paused) {
    forEachLive(*this, [&](Component& c) { c.onApplicationPause(paused); });
}

void Scene::broadcastApplicationFocus(bool focused) {
    forEachLive(*this, [&](Component& c) { c.onApplicationFocus(focused); });
}

// --- timed routines ---------------------------------------------------------

RoutineId Scene::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    RoutineId id = ++g_lastRoutineId;
    routines_.push_back({&owner, owner.lifeToken(), h, id});
    // Runs the routine up to its first wait before returning. The id is not 0 even when the
    // routine has already finished.
    resume(routines_.size() - 1);
    return id;
}

// By index: the routine may start others, which grows the list under it.
void Scene::resume(size_t index) {
    Routine::Handle h = routines_[index].handle;
    routines_[index].running = true;
    // Clears the wait that has just ended, so it cannot be mistaken for a new one.
    h.promise().wait = {};
    h.resume();
    // Looked up again, as routines_ may have moved its entries while the routine ran.
    RoutineEntry& e = routines_[index];
    e.running = false;
    if (h.done() || e.stopped) {
        h.destroy();
        e.handle = {};
        return;
    }
    auto& w = h.promise().wait;
    // Fixed once, when the wait begins: 2 seconds asked for at real time 10 wakes at 12, whatever
    // the frame lengths.
    if (w.kind == RoutineWait::Kind::RealSeconds) w.realWakeAt = gameTime().realtimeSinceStartup + w.seconds;
}

void Scene::dropRoutine(RoutineEntry& e) {
    if (!e.handle) return;
    if (e.running) {
        e.stopped = true;  // its frame is on the stack: free it once it suspends
        return;
    }
    e.handle.destroy();
    // The empty entry stays in place so the indexes of others hold; runRoutines erases it after
    // its walk.
    e.handle = {};
}

void Scene::runRoutines(double scaledDelta, double realNow) {
    size_t n = routines_.size();  // routines started now wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.handle || e.stopped) continue;
        // The token is tested first, because owner may point at a freed component once it has
        // expired.
        if (e.ownerAlive.expired() || !e.owner->live_) {
            dropRoutine(e);
            continue;
        }
        auto& w = e.handle.promise().wait;
        bool due = false;
        switch (w.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::NextFrame:
                due = true;
                break;
            case RoutineWait::Kind::ScaledSeconds:
                // Rounding could leave a 0.8 second wait with a tiny remainder after eight frames
                // of 0.1 and cost it a ninth; the small margin below prevents that.
                w.seconds -= scaledDelta;
                due = w.seconds <= 1e-6;  // frame times are floats
                break;
            case RoutineWait::Kind::RealSeconds:
                due = realNow + 1e-6 >= w.realWakeAt;
                break;
            case RoutineWait::Kind::Until:
                // A wait without a condition counts as met, so it cannot hang.
                due = !w.condition || w.condition();
                break;
        }
        if (due) resume(i);
    }
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// The owner must match as well, so a component cannot stop a routine of another by its id.
void Scene::stopRoutine(const Component& owner, RoutineId id) {
    for (auto& e : routines_)
        if (e.id == id && e.owner == &owner) dropRoutine(e);
}

void Scene::stopRoutines(const Component& owner) {
    for (auto& e : routines_)
        if (e.owner == &owner) dropRoutine(e);
}

// Leaves out entries already freed and those told to stop while running, which may still be in the
// list.
size_t Scene::routineCount() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](const RoutineEntry& e) { return e.handle && !e.stopped; }));
}

}  // namespace ink
