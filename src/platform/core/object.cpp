/*
 * Keeps the tree of game objects: which components are live, where objects stand in the world and
 * which list owns them. A change of activity runs down the tree through refreshActive, which has
 * refreshLive fire awake, onEnable and onDisable. Pose setters only mark the subtree dirty, and
 * worldMatrix recomputes on demand. An object is owned by its parent's child list or the scene's
 * root list, and setParent moves it between them. Callbacks may delete what is running, so tokens
 * and refs are checked after them.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cassert>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace ink {

namespace {
// Callbacks may remove what is being walked; walk a snapshot and skip what is gone.
template <class T>
std::vector<Ref<T>> snapshot(const std::vector<std::unique_ptr<T>>& list) {
    std::vector<Ref<T>> out;
    out.reserve(list.size());
    for (auto& p : list) out.emplace_back(p.get());
    return out;
}
}  // namespace

const std::string& Component::name() const {
    return object_->name;
}
const std::string& Component::tag() const {
    return object_->tag;
}

// Without an object only the flag changes; attachComponent or a later activation reads it through
// refreshLive.
void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) object_->refreshLive(*this);
}

RoutineId Component::startRoutine(Routine routine) {
    if (!object_ || !object_->scene() || !live_) {
        // Like an inactive object: nothing runs. Say so, since the caller expected it to.
        log::warn("routine not started: " +
                  (object_ ? "\"" + object_->name + "\"" : std::string("a component")) + " is not active");
        return 0;
    }
    return object_->scene()->startRoutine(*this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    if (object_ && object_->scene()) object_->scene()->stopRoutine(*this, id);
    std::erase_if(carried_, [&](const CarriedRoutine& r) { return r.id == id; });
}

void Component::stopAllRoutines() {
    if (object_ && object_->scene()) object_->scene()->stopRoutines(*this);
    carried_.clear();
}

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    layer_ = std::clamp(layer, 0, 31);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
    bool now = scene_ && !tearingDown_ && activeSelf_ && parentActive;
    // An unchanged state ends the walk here, so activating a parent does not touch what lies below
    // a child that is itself switched off.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    std::weak_ptr<int> alive = token_;
    // A callback that removes this object, or flips it back, ends this pass: the
    // nested call has brought everything below up to date.
    for (auto& c : snapshot(components_)) {
        if (Component* raw = c.get()) refreshLive(*raw);
        if (alive.expired() || activeInHierarchy_ != now) return;
    }
    for (auto& ch : snapshot(children_)) {
        if (GameObject* raw = ch.get()) raw->refreshActive(now);
        if (alive.expired() || activeInHierarchy_ != now) return;
    }
}

void GameObject::refreshLive(Component& c) {
    if (c.destroyed_) return;
    if (activeInHierarchy_ && !c.awoken_) {
        // Set before the call, so that a nested refresh from inside awake cannot run it twice.
        // Awake needs an active object but not an enabled component, and startRoutine is still
        // refused in it because live_ is false.
        c.awoken_ = true;
        std::weak_ptr<int> alive = c.token_;
        c.awake();
        // awake may remove the component or its whole object (a second copy of a kept controller).
        if (alive.expired() || c.destroyed_ || !activeInHierarchy_) return;
    }
    bool live = activeInHierarchy_ && c.enabled_ && c.awoken_;
    if (live == c.live_) return;
    // Set before the callbacks: onEnable may already start routines, while onDisable can no longer
    // start one that would outlive the stop above it.
    c.live_ = live;
    if (scene_) scene_->onComponentLive(c, live);
    if (live) {
        c.onEnable();
    } else {
        // Routines end with the component's live time, whatever turned it off.
        c.stopAllRoutines();
        c.onDisable();
    }
}

void GameObject::attachComponent(std::unique_ptr<Component> c, const ComponentType* type,
                                 unsigned callbacks) {
    Component& ref = *c;
    ref.object_ = this;
    ref.type_ = type;
    ref.castSlot_ = type ? type->castSlot : 0;
    ref.callbacks_ = callbacks;
    components_.push_back(std::move(c));
    // Last, because the callbacks it fires rely on the fields set above. Without a scene, awake
    // waits until the object becomes active in one.
    if (scene_) refreshLive(ref);
}

Component* GameObject::addComponentOfType(const ComponentType& type) {
    auto c = type.create();
    Component* raw = c.get();
    // Awake may remove the new component at once; the ref then gives null instead of a dangling
    // pointer.
    Ref<Component> alive = raw;
    attachComponent(std::move(c), &type, type.callbacks);
    return alive.get();
}

// Sets the pointers only and fires no callback; activity changes when refreshActive runs
// afterwards.
void GameObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& ch : children_) ch->setSceneRecursive(scene);
}

void GameObject::markPoseDirty() {
    worldDirty_ = true;
    ++poseVersion_;
    for (auto& ch : children_) ch->markPoseDirty();
}

void GameObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markPoseDirty();
}
void GameObject::setLocalEulerAngles(Vec3 e) {
    localEuler_ = e;
    markPoseDirty();
}
void GameObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    markPoseDirty();
}

const Affine& GameObject::worldMatrix() const {
    if (worldDirty_) {
        // The parent's matrix is brought up to date first, by the same call up the chain.
        world_ = parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
        worldDirty_ = false;
    }
    return world_;
}

void GameObject::setPosition(Vec3 p) {
    // With an unturned parent at x 10 and scale 2, world x 14 becomes local (14 - 10) / 2 = 2. A
    // parent scaled to zero has no inverse and gets the identity, so p is stored unchanged.
    setLocalPosition(parent_ ? parent_->worldMatrix().inverse().apply(p) : p);
}

bool GameObject::ancestorsRotate() const {
    for (auto* p = parent_; p; p = p->parent_)
        if (!(p->localEuler_ == Vec3{})) return true;
    return false;
}

Vec3 GameObject::eulerAngles() const {
    // Without turning ancestors the authored angles are the world ones, exactly.
    return ancestorsRotate() ? eulerAnglesOf(worldMatrix()) : localEuler_;
}

Vec3 GameObject::localEulerUnder(const GameObject* parent, Vec3 worldEuler) {
    if (!parent || (parent->localEuler_ == Vec3{} && !parent->ancestorsRotate())) return worldEuler;
    // Built from angles alone, so the parent's scale cannot distort the result. With a parent at z
    // 30, a wanted world z of 90 gives a local z of 60.
    Affine parentRotation = Affine::fromTRS({}, parent->eulerAngles(), {1, 1, 1});
    return eulerAnglesOf(parentRotation.inverse() * Affine::fromTRS({}, worldEuler, {1, 1, 1}));
}

void GameObject::setEulerAngles(Vec3 e) {
    setLocalEulerAngles(localEulerUnder(parent_, e));
}

Vec3 GameObject::lossyScale() const {
    // Once a rotation is involved, scales no longer multiply axis by axis and must be measured on
    // the matrix. There a mirror shows as a negative x; the product below keeps each axis's own
    // sign.
    if (parent_ && (ancestorsRotate() || !(localEuler_ == Vec3{}))) return scaleOf(worldMatrix());
    Vec3 s = localScale_;
    for (auto* p = parent_; p; p = p->parent_)
        s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    return s;
}

Vec2 GameObject::right() const {
    // A half turn about y gives (-1, 0); an axis scaled to zero gives the zero vector.
    return normalized(worldMatrix().applyVector(Vec2{1, 0}));
}
Vec2 GameObject::up() const {
    return normalized(worldMatrix().applyVector(Vec2{0, 1}));
}

// Null for a loose object with neither parent nor scene, so callers must check.
std::vector<std::unique_ptr<GameObject>>* GameObject::siblings() {
    if (parent_) return &parent_->children_;
    return scene_ ? &scene_->roots_ : nullptr;
}

void GameObject::setParent(GameObject* newParent, bool worldStays) {
    // Moving an object under itself or a descendant would cut the branch off in a cycle that owns
    // itself.
    if (newParent == parent_ || newParent == this || (newParent && newParent->isDescendantOf(this))) return;
    if (newParent && newParent->scene_ != scene_) {
        assert(!"setParent across scenes");
        return;
    }
    auto* from = siblings();
    if (!from || (!newParent && !scene_)) return;  // a loose tree has no roots to join
    // World values are taken before the move, since they depend on the old parent.
    Affine world = worldMatrix();
    Vec3 worldEuler = eulerAngles();
    Vec3 worldScale = lossyScale();

    auto it = std::find_if(from->begin(), from->end(), [&](auto& p) { return p.get() == this; });
    assert(it != from->end());
    std::unique_ptr<GameObject> self = std::move(*it);
    from->erase(it);
    parent_ = newParent;
    // With parent_ already changed, siblings() now names the new list.
    siblings()->push_back(std::move(self));

    if (worldStays) {
        if (newParent) {
            localPosition_ = newParent->worldMatrix().inverse().apply(world.t);
            localEuler_ = localEulerUnder(newParent, worldEuler);
            Vec3 ps = newParent->lossyScale();
            // World scale 6 under a parent of 2 gives 3; under a zero scale the world value is
            // kept.
            auto div = [](float a, float b) { return b != 0 ? a / b : a; };
            localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            localPosition_ = world.t;
            localEuler_ = worldEuler;
            localScale_ = worldScale;
        }
    }
    markPoseDirty();
    refreshActive(newParent ? newParent->activeInHierarchy_ : true);
}

int GameObject::siblingIndex() const {
    auto* list = const_cast<GameObject*>(this)->siblings();
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    auto* list = siblings();
    if (!list) return;
    int from = siblingIndex();
    // The index is the final place, counted after removal: in A B C D, moving A to 2 gives B C A
    // D. Anything past the end means last.
    int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) return;
    auto self = std::move((*list)[from]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(self));
}

// An empty path gives the object itself, and "a//b/" reads as "a/b". The first child of a name is
// taken without backtracking, so a later namesake is not tried when the rest of the path fails.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name == part) {
                next = ch.get();
                break;
            }
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

// The root's own name is left out, and the root itself gives "". If root is not an ancestor, the
// path starts at the top of the tree.
std::string GameObject::pathFrom(const GameObject* root) const {
    std::string path;
    for (const GameObject* o = this; o && o != root; o = o->parent_)
        path = path.empty() ? o->name : o->name + "/" + path;
    return path;
}

// An object does not count as its own descendant, and a null ancestor gives false.
bool GameObject::isDescendantOf(const GameObject* ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

}  // namespace ink
