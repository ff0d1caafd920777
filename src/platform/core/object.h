// Scene objects and their components. An object has a name, tag, layer, active
// flag, a place in the hierarchy and a transform; it owns its children and its
// components. Scenes own root objects (see scene.h).
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace ink {

class GameObject;
class Scene;
class ComponentType;
struct Collision2D;
class Collider2D;

// Which callbacks a component type overrides; only those are dispatched.
enum CallbackBit : unsigned {
    kOnUpdate = 1u << 0,
    kOnFixedUpdate = 1u << 1,
    kOnLateUpdate = 1u << 2,
};
constexpr int kCallbackListCount = 3;

class Component {
  public:
    virtual ~Component() = default;

    GameObject* gameObject() const { return object_; }
    // Shorthands for gameObject()->...
    const std::string& name() const;
    const std::string& tag() const;
    Scene* scene() const;  // nullptr while the object is in no scene

    // A disabled component gets no callbacks; colliders and bodies leave the world.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, its object active in the hierarchy, and created.
    bool isLive() const { return live_; }

    const ComponentType* type() const { return type_; }
    const LifeToken& lifeToken() const { return token_; }

    template <class T>
    T* getComponent() const;
    // This component as a T, or null: what dynamic_cast gives, but decided once per registered type.
    template <class T>
    T* as();

    // Runs the routine up to its first wait now; it then resumes from the frame loop.
    // Only a live component runs routines; otherwise nothing starts and 0 comes back.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // --- callbacks ---------------------------------------------------------
    virtual void awake() {}  // created: once, before anything else of this component
    virtual void onEnable() {}
    virtual void start() {}  // once, before the first frame step, only while live
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onCollisionEnter(const Collision2D&) {}
    virtual void onCollisionExit(const Collision2D&) {}
    virtual void onTriggerEnter(const Collision2D&) {}
    virtual void onTriggerExit(const Collision2D&) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    // A kept object moved into a new scene without being disabled; components that
    // registered with a system of `previous` move over here. Both scenes exist.
    virtual void onSceneChanged(Scene& /*previous*/) {}

  private:
    friend class GameObject;
    friend class Scene;
    friend class ComponentRegistry;
    struct CarriedRoutine {
        RoutineId id;
        Routine routine;
    };
    GameObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    unsigned castSlot_ = 0;  // the type's slot in the cast memos; 0 for an unregistered type
    LifeToken token_ = std::make_shared<int>(0);
    unsigned callbacks_ = 0;
    bool enabled_ = true;
    bool live_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::vector<CarriedRoutine> carried_;  // routines travelling with a kept object between scenes
};

class GameObject {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    // Optional author id that references in templates may use ("#id").
    std::string id;

    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Scene* scene() const { return scene_; }
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // Moves under a new parent (nullptr: a root of the same scene). worldStays keeps the world pose.
    // The parent must be in the same scene, and not this object or one below it.
    void setParent(GameObject* parent, bool worldStays = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    // "A/B/C" below this object; nullptr when missing.
    GameObject* find(std::string_view path) const;
    // Path from `root` (exclusive) down to this object; empty for root itself.
    std::string pathFrom(const GameObject* root) const;
    bool isDescendantOf(const GameObject* ancestor) const;

    // --- transform: local values, and world forms computed through the parents
    Vec3 localPosition() const { return localPosition_; }
    Vec3 localEulerAngles() const { return localEuler_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalEulerAngles(Vec3 e);
    void setLocalScale(Vec3 s);
    Vec3 position() const { return worldMatrix().t; }
    void setPosition(Vec3 p);
    // World angles: the local ones while no ancestor rotates, else read from the
    // world matrix (each in (-180, 180]), so mirrored and rotated parents compose.
    Vec3 eulerAngles() const;
    void setEulerAngles(Vec3 e);
    Vec3 lossyScale() const;
    const Affine& worldMatrix() const;
    Affine localMatrix() const { return Affine::fromTRS(localPosition_, localEuler_, localScale_); }
    Vec2 right() const;  // world x axis, normalised (mirrors with a half turn about y)
    Vec2 up() const;
    // Bumps whenever this object's world pose changes (own or a parent's change).
    unsigned poseVersion() const { return poseVersion_; }

    // --- components
    template <class T, class... Args>
    T* addComponent(Args&&... args);
    Component* addComponentOfType(const ComponentType& type);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // The first of them that is enabled, or null; looked up every frame, so it builds no list.
    template <class T>
    T* getEnabledComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Kept across scene loads (only for roots).
    bool keepOnLoad = false;

    const LifeToken& lifeToken() const { return token_; }
    bool pendingDestroy() const { return pendingDestroy_; }

  private:
    friend class Scene;
    friend class Component;
    friend class TreeAccess;
    void attachComponent(std::unique_ptr<Component> c, const ComponentType* type, unsigned callbacks);
    void refreshActive(bool parentActive);
    void refreshLive(Component& c);
    void markPoseDirty();
    void setSceneRecursive(Scene* scene);
    bool ancestorsRotate() const;
    // Local angles that give `worldEuler` under `parent`.
    static Vec3 localEulerUnder(const GameObject* parent, Vec3 worldEuler);
    std::vector<std::unique_ptr<GameObject>>* siblings();

    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
    mutable Affine world_{};
    mutable bool worldDirty_ = true;
    unsigned poseVersion_ = 0;

    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true only while in a scene and active up the chain
    bool pendingDestroy_ = false;
    bool tearingDown_ = false;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    LifeToken token_ = std::make_shared<int>(0);
};

// Detects at compile time which per-frame callbacks T overrides.
template <class T>
constexpr unsigned callbackBitsOf() {
    unsigned bits = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), decltype(&Component::update)>) bits |= kOnUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), decltype(&Component::fixedUpdate)>)
        bits |= kOnFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), decltype(&Component::lateUpdate)>)
        bits |= kOnLateUpdate;
    return bits;
}

const ComponentType* componentTypeOf(const std::type_info& info);

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attachComponent(std::move(c), componentTypeOf(typeid(T)), callbackBitsOf<T>());
    return raw;
}

// Lookups by type run for every object every frame, and dynamic_cast walks the
// class hierarchy comparing type names on the way. Whether a registered type is
// a T never changes, so it is worked out once per type and kept here, by slot:
// 0 not yet known, 1 it is, -1 it is not.
inline constexpr unsigned kComponentCastSlots = 256;
template <class T>
inline std::array<std::atomic<signed char>, kComponentCastSlots> componentCastMemo{};

template <class T>
T* Component::as() {
    Component* self = this;  // dynamic_cast on `this` itself trips the compiler's null-compare warning
    // A T beside Component (an interface) is reached by a cross cast only.
    if constexpr (std::is_base_of_v<Component, T>) {
        if (castSlot_ != 0 && castSlot_ < kComponentCastSlots) {
            std::atomic<signed char>& known = componentCastMemo<T>[castSlot_];
            signed char isT = known.load(std::memory_order_relaxed);
            if (isT == 0) {
                isT = dynamic_cast<T*>(self) ? 1 : -1;
                known.store(isT, std::memory_order_relaxed);
            }
            return isT > 0 ? static_cast<T*>(self) : nullptr;
        }
    }
    return dynamic_cast<T*>(self);
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = c->as<T>()) return t;
    return nullptr;
}

template <class T>
T* GameObject::getEnabledComponent() const {
    for (auto& c : components_)
        if (!c->destroyed_ && c->enabled_)
            if (auto* t = c->as<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = c->as<T>()) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && scene_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_ && scene_) return out;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto& ch : children_)
        for (auto* t : ch->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

inline Scene* Component::scene() const {
    return object_ ? object_->scene() : nullptr;
}

template <class T>
T* Component::getComponent() const {
    return object_ ? object_->getComponent<T>() : nullptr;
}

}  // namespace ink
