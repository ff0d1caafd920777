/*
 * Keeps the tree of game objects: who owns whom, which objects and components are active, and
 * where they are in the world. Activity flows downwards, as refreshActive() works out an object's
 * state from its parent's and refreshLive() then runs the awake, enable and disable callbacks of
 * its components. Poses work lazily: a setter marks the subtree dirty and worldMatrix() recomputes
 * on demand. A parent, or the scene for a root, owns its objects through unique_ptr lists, so
 * reparenting moves that ownership.
 */
#include "platform/object.h"

#include <algorithm>
#include <cassert>

#include "platform/registry.h"
#include "platform/scene.h"

namespace ink {

const std::string& Component::name() const { return object_->name; }
const std::string& Component::tag() const { return object_->tag; }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before the component is attached only the flag is stored; attachComponent() acts on it
    // later.
    if (object_) object_->refreshLive(*this);
}

void Component::startRoutine(Routine routine) {
    if (!object_ || !object_->scene() || !live_) return;  // like an inactive object: nothing runs
    object_->scene()->startRoutine(*this, std::move(routine));
}

void Component::stopAllRoutines() {
    if (object_ && object_->scene()) object_->scene()->stopRoutines(*this);
}

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
    // An object outside a scene, or one being torn down, counts as inactive whatever its own flag
    // says.
    bool now = scene_ && !tearingDown_ && activeSelf_ && parentActive;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (!now && scene_) {
        // Deactivation stops timed routines of every component of this object.
        for (auto& c : components_) scene_->stopRoutines(*c);
    }
    // These loops go by index because callbacks may add components or children, and a growing
    // vector would invalidate iterators.
    for (size_t i = 0; i < components_.size(); ++i) refreshLive(*components_[i]);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(now);
}

// Brings one component's live state in line with its object and its own enabled flag. It may be
// called at any time, because awake runs once and the enable and disable callbacks run only on a
// real change.
void GameObject::refreshLive(Component& c) {
    if (c.destroyed_) return;
    if (activeInHierarchy_ && !c.awoken_) {
        // Set before the call, so that a nested refreshLive() from inside awake() does not run it
        // again.
        c.awoken_ = true;
        c.awake();
        // awake() may have destroyed the component or deactivated the object, and then it must not
        // be enabled.
        if (c.destroyed_ || !activeInHierarchy_) return;
    }
    bool live = activeInHierarchy_ && c.enabled_ && c.awoken_;
    if (live == c.live_) return;
    c.live_ = live;
    // live_ and the scene are updated first, so onEnable() can already start routines, which
    // startRoutine() refuses while live_ is false.
    scene_->onComponentLive(c, live);
    if (live)
        c.onEnable();
    else
        c.onDisable();
}

void GameObject::attachComponent(std::unique_ptr<Component> c, const ComponentType* type, unsigned callbacks) {
    Component& ref = *c;
    ref.object_ = this;
    ref.type_ = type;
    ref.callbacks_ = callbacks;
    // Owner, type and callbacks are filled in before this point because refreshLive() may run
    // awake() at once.
    components_.push_back(std::move(c));
    if (scene_) refreshLive(ref);
}

Component* GameObject::addComponentOfType(const ComponentType& type) {
    auto c = type.create();
    Component* raw = c.get();
    attachComponent(std::move(c), &type, type.callbacks);
    return raw;
}

// Records the scene only; active states follow at the next refreshActive().
void GameObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& ch : children_) ch->setSceneRecursive(scene);
}

// Walks the whole subtree even if it is dirty already, so poseVersion_ rises on each call.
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
        // A dirty parent is recomputed first through the recursion, so the product uses its
        // current pose.
        world_ = parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
        worldDirty_ = false;
    }
    return world_;
}

void GameObject::setPosition(Vec3 p) {
    setLocalPosition(parent_ ? parent_->worldMatrix().inverse().apply(p) : p);
}

// Adds the angles axis by axis up the parent chain instead of taking them from the matrix: a
// parent at z 30 and an own z of 20 give 50. setEulerAngles() subtracts the same sum.
Vec3 GameObject::eulerAngles() const {
    Vec3 e = localEuler_;
    for (auto* p = parent_; p; p = p->parent_) e = e + p->localEuler_;
    return e;
}

void GameObject::setEulerAngles(Vec3 e) { setLocalEulerAngles(parent_ ? e - parent_->eulerAngles() : e); }

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale_;
    for (auto* p = parent_; p; p = p->parent_) s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    return s;
}

Vec2 GameObject::right() const { return normalized(worldMatrix().applyVector(Vec2{1, 0})); }
Vec2 GameObject::up() const { return normalized(worldMatrix().applyVector(Vec2{0, 1})); }

void GameObject::setParent(GameObject* newParent, bool worldStays) {
    // Moving an object below itself or its own descendant would make a cycle that no root owns.
    if (newParent == parent_ || newParent == this || (newParent && newParent->isDescendantOf(this))) return;
    assert(!newParent || newParent->scene_ == scene_);
    // The world pose has to be read before parent_ changes, since all three values are worked out
    // through the old parents.
    Affine world = worldMatrix();
    Vec3 worldEuler = eulerAngles();
    Vec3 worldScale = lossyScale();

    std::unique_ptr<GameObject> self;
    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    assert(it != from.end());
    // Taking the pointer out before the erase keeps this object alive while no list owns it.
    self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    auto& to = newParent ? newParent->children_ : scene_->roots_;
    to.push_back(std::move(self));

    if (worldStays) {
        if (newParent) {
            localPosition_ = newParent->worldMatrix().inverse().apply(world.t);
            localEuler_ = worldEuler - newParent->eulerAngles();
            Vec3 ps = newParent->lossyScale();
            // World scale 6 under a parent scale of 2 gives a local 3; a zero parent scale leaves
            // the world value undivided.
            auto div = [](float a, float b) { return b != 0 ? a / b : a; };
            localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            localPosition_ = world.t;
            localEuler_ = worldEuler;
            localScale_ = worldScale;
        }
    }
    markPoseDirty();
    // Comes last because it may run callbacks, which should see the new parent and pose.
    refreshActive(newParent ? newParent->activeInHierarchy_ : true);
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    int from = siblingIndex();
    // The target counts positions after the removal: in A, B, C moving A to 2 leaves B, C and
    // appends A. Clamping makes any larger index mean the end.
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
}

// Walks down one name at a time and takes the first child that matches. An empty path gives this
// object, empty parts and "." are skipped, and a missing name gives null.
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

// Leaves out root itself, so the result can be passed to root's find(). If root is not an
// ancestor, the path starts at the topmost object.
std::string GameObject::pathFrom(const GameObject* root) const {
    std::string path;
    for (const GameObject* o = this; o && o != root; o = o->parent_) path = path.empty() ? o->name : o->name + "/" + path;
    return path;
}

bool GameObject::isDescendantOf(const GameObject* ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

}  // namespace ink
