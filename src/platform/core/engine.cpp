#include "platform/core/engine.h"

#include <cassert>

#include "platform/core/log.h"

namespace ink {

namespace {
Engine* g_engine = nullptr;
Time g_orphanTime;
}  // namespace

Time& gameTime() {
    return g_engine ? g_engine->time : g_orphanTime;
}

Resources& resources() {
    static Resources fallback;
    return g_engine ? g_engine->resources : fallback;
}

Engine::Engine() : scene_(std::make_unique<Scene>("Empty")) {
    assert(!g_engine && "one engine at a time");
    g_engine = this;
}

Engine::~Engine() {
    // The scene leaves while it is still the current one, as its components may ask.
    scene_->destroyAllObjects();
    scene_.reset();
    g_engine = nullptr;
}

Engine& Engine::current() {
    assert(g_engine);
    return *g_engine;
}

bool Engine::exists() {
    return g_engine != nullptr;
}

void Engine::loadScene(const std::string& name) {
    pendingScene_ = name;
}

std::shared_ptr<SceneLoad> Engine::loadSceneAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>();
    load->name = name;
    // Parsing happens now (cached); the switch waits for the end of a frame with activation allowed.
    if (!resources.loadSceneTemplate(name).root) {
        log::error("cannot load scene \"" + name + "\"");
        load->failed = true;
        load->isDone = true;
        return load;
    }
    load->progress = 0.9f;
    loads_.push_back(load);
    return load;
}

bool Engine::loadSceneNow(const std::string& name) {
    if (!inFrame_) return switchTo(name);
    // A switch in the middle of a frame would pull the scene from under the running callbacks.
    if (!resources.loadSceneTemplate(name).root) return false;
    loadScene(name);
    return true;
}

void Engine::keepOnLoad(GameObject* object) {
    if (!object) return;
    while (object->parent()) object = object->parent();
    object->keepOnLoad = true;
}

bool Engine::switchTo(const std::string& name) {
    const LoadResult& r = resources.loadSceneTemplate(name);
    if (!r.root) {
        log::error("cannot load scene \"" + name + "\"");
        return false;
    }
    auto next = std::make_unique<Scene>(name);
    // Kept objects move over quietly; everything else leaves with the old scene.
    std::vector<GameObject*> keptRoots;
    for (auto& root : scene_->roots())
        if (root->keepOnLoad) keptRoots.push_back(root.get());
    std::vector<Ref<GameObject>> kept;
    for (auto* root : keptRoots) kept.emplace_back(next->adopt(scene_->release(root)));
    for (auto& k : kept) {
        if (!k) continue;
        std::vector<Ref<Component>> live;
        for (auto* c : k->getComponentsInChildren<Component>())
            if (c->isLive()) live.emplace_back(c);
        for (auto& c : live)
            if (c) c->onSceneChanged(*scene_);
    }
    scene_->destroyAllObjects();  // still the current scene while its objects leave
    scene_ = std::move(next);
    accumulator_ = 0;
    // A kept controller of the same name is already here; the copy removes itself in its own created step.
    instantiateScene(*r.root, *scene_);
    if (onSceneLoaded) onSceneLoaded(*scene_);
    return true;
}

void Engine::runFixedSteps() {
    Time& t = time;
    Scene& s = *scene_;
    accumulator_ += t.deltaTime;
    float frameDelta = t.deltaTime;
    int steps = 0;
    constexpr double kEpsilon = 1e-7;
    while (accumulator_ + kEpsilon >= t.fixedDeltaTime && steps < Time::kMaxStepsPerFrame) {
        t.inFixedStep = true;
        t.deltaTime = t.fixedDeltaTime;  // a step's callbacks read their own length
        s.runFixedStep(t.fixedDeltaTime);
        t.inFixedStep = false;
        t.fixedTime += t.fixedDeltaTime;
        accumulator_ -= t.fixedDeltaTime;
        ++steps;
    }
    t.deltaTime = frameDelta;
    if (steps == Time::kMaxStepsPerFrame && accumulator_ > t.fixedDeltaTime)
        accumulator_ = 0;  // fall behind, don't spiral
}

void Engine::frame(float unscaledDelta) {
    if (onFrameStart) onFrameStart();
    inFrame_ = true;
    Time& t = time;
    t.unscaledDeltaTime = unscaledDelta;
    t.deltaTime = unscaledDelta * t.timeScale;
    t.time += t.deltaTime;
    t.realtimeSinceStartup += unscaledDelta;
    ++t.frameCount;

    Scene& s = *scene_;
    input.beginFrame();
    s.runPendingStarts();
    s.beginFrame();  // the interface takes its touches here
    s.runRoutines(t.deltaTime, t.realtimeSinceStartup);
    runFixedSteps();
    s.runPendingStarts();
    s.runCallbacks(kOnUpdate);
    s.runCallbacks(kOnLateUpdate);
    s.endFrame();
    s.flushDestroyed();
    inFrame_ = false;

    if (pendingScene_) {
        std::string name = *pendingScene_;
        pendingScene_.reset();
        dropLoads(nullptr);
        switchTo(name);
        return;
    }
    for (size_t i = 0; i < loads_.size(); ++i) {
        auto load = loads_[i];
        if (!load->allowSceneActivation) continue;
        dropLoads(load.get());
        load->isDone = true;
        if (switchTo(load->name))
            load->progress = 1;
        else
            load->failed = true;
        return;
    }
}

// Loads overtaken by another switch will never happen; whoever waits on them hears so.
void Engine::dropLoads(const SceneLoad* except) {
    for (auto& load : loads_) {
        if (load.get() == except) continue;
        load->isDone = true;
        load->failed = true;
    }
    loads_.clear();
}

void Engine::runFor(double seconds, float frameTime) {
    double end = time.realtimeSinceStartup + seconds - 1e-9;
    while (time.realtimeSinceStartup < end && !quitRequested) frame(frameTime);
}

void Engine::setApplicationFocus(bool focused) {
    scene_->broadcastApplicationFocus(focused);
}
void Engine::setApplicationPause(bool paused) {
    scene_->broadcastApplicationPause(paused);
}

}  // namespace ink
