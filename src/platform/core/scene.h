// A scene: the root objects it owns, the live component lists the frame loop
// walks, its timed routines and its systems (physics world, interface, ...).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace ink {

// A per-scene service driven by the frame loop (physics, interface input, ...).
class SceneSystem {
  public:
    virtual ~SceneSystem() = default;
    virtual void beginFrame() {}      // after input, before routines
    virtual void fixedStep(float) {}  // after the per-step callbacks of each physics step
    virtual void endFrame() {}        // after late frame steps, before removals
};

class Scene {
  public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }

    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Takes a built object tree (a copy of a template) into the scene. Returns nullptr
    // when the tree removed itself while being created.
    GameObject* adopt(std::unique_ptr<GameObject> root, GameObject* parent = nullptr);
    // Takes several roots at once: all are in the scene before the first is created,
    // so created steps can find each other (a scene being loaded).
    void adoptAll(std::vector<std::unique_ptr<GameObject>> roots);
    // Detaches a root quietly, for kept objects: its components stay enabled and
    // started and its routines travel with it to the scene that adopts it next.
    std::unique_ptr<GameObject> release(GameObject* root);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // Deferred: removed at the end of the frame; until then it still exists.
    void destroy(GameObject* object);
    void destroy(Component* component);
    void destroyImmediate(GameObject* object);
    void destroyImmediate(Component* component);
    void flushDestroyed();

    // First object with this name, searched depth first among active objects (inactive too
    // if asked). "Root/Child" names a path from a root. An object whose removal is
    // pending still counts until the end of the frame.
    GameObject* find(std::string_view name, bool includeInactive = false) const;
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (auto& r : roots_)
            if (auto* t = r->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_)
            for (auto* t : r->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }

    // Systems are created on first use, one per type.
    template <class T>
    T& system() {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        systems_.push_back(std::make_unique<T>(*this));
        return static_cast<T&>(*systems_.back());
    }
    template <class T>
    T* findSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // --- frame loop, called by the engine
    void runPendingStarts();  // every component that went live and has not started yet
    void runRoutines(double scaledDelta, double realNow);
    void runCallbacks(CallbackBit which);
    void runFixedStep(float dt);
    void beginFrame();
    void endFrame();
    void broadcastApplicationPause(bool paused);
    void broadcastApplicationFocus(bool focused);

    // --- used by objects and components
    void onComponentLive(Component& c, bool live);
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(const Component& owner, RoutineId id);
    void stopRoutines(const Component& owner);
    // Routines waiting to resume.
    size_t routineCount() const;

  private:
    friend class GameObject;
    friend class Engine;
    void destroyAllObjects();
    struct RoutineEntry {
        Component* owner;
        std::weak_ptr<int> ownerAlive;
        Routine::Handle handle;
        RoutineId id = 0;
        bool running = false;  // its body is executing now
        bool stopped = false;  // stopped while running: freed once it suspends
    };
    void resume(size_t index);
    void dropRoutine(RoutineEntry& e);
    void relistArrivingTree(GameObject& root);
    void compactLists();
    void destroyNow(GameObject* object);
    void destroyComponentNow(Component* c);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> lists_[kCallbackListCount];
    bool listsDirty_ = false;
    std::vector<Component*> pendingStart_;
    std::vector<RoutineEntry> routines_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> destroyComponentQueue_;
    std::vector<std::unique_ptr<SceneSystem>> systems_;
};

}  // namespace ink
