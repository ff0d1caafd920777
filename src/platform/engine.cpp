/*
 * Advances the game one frame at a time and owns the current scene. frame() moves the clock, then
 * runs starts, routines, physics steps, update callbacks and removals in a fixed order, and only
 * then carries out a requested scene change. loadScene and loadSceneAsync just record a request
 * for that point, while loadSceneNow goes straight to switchTo, which all three share.
 */
#include "platform/engine.h"

#include <cassert>

#include "platform/log.h"

namespace ink {

namespace {
Engine* g_engine = nullptr;
Time g_orphanTime;
}  // namespace

Time& gameTime() { return g_engine ? g_engine->time : g_orphanTime; }

Resources& resources() {
    static Resources fallback;
    return g_engine ? g_engine->resources : fallback;
}

Engine::Engine() : scene_(std::make_unique<Scene>("Empty")) {
    assert(!g_engine && "one engine at a time");
    g_engine = this;
}

Engine::~Engine() {
    // The scene goes first, while gameTime() and resources() still lead to this engine for
    // teardown code that asks.
    scene_.reset();
    g_engine = nullptr;
}

Engine& Engine::current() {
    assert(g_engine);
    return *g_engine;
}

bool Engine::exists() { return g_engine != nullptr; }

void Engine::loadScene(const std::string& name) { pendingScene_ = name; }

std::shared_ptr<SceneLoad> Engine::loadSceneAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>();
    load->name = name;
    // Parsing happens now (cached); the switch waits for the end of a frame with activation allowed.
    resources.loadSceneTemplate(name);
    load->progress = 0.9f;
    loads_.push_back(load);
    return load;
}

// Replaces the scene on the spot, so it must not be called from inside frame(), which holds a
// reference to the current scene.
bool Engine::loadSceneNow(const std::string& name) {
    const LoadResult& r = resources.loadSceneTemplate(name);
    if (!r.root) return false;
    switchTo(name);
    return true;
}

void Engine::keepOnLoad(GameObject* root) {
    if (root && !root->parent()) root->keepOnLoad = true;
}

void Engine::switchTo(const std::string& name) {
    const LoadResult& r = resources.loadSceneTemplate(name);
    if (!r.root) {
        log::error("cannot load scene \"" + name + "\"");
        return;
    }
    // Kept objects move over quietly; everything else leaves with the old scene.
    std::vector<std::unique_ptr<GameObject>> kept;
    // Collected first, because release() takes roots out of the list this loop walks.
    std::vector<GameObject*> keptRoots;
    for (auto& root : scene_->roots())
        if (root->keepOnLoad) keptRoots.push_back(root.get());
    for (auto* root : keptRoots) kept.push_back(scene_->release(root));
    scene_.reset();
    scene_ = std::make_unique<Scene>(name);
    for (auto& k : kept) scene_->adopt(std::move(k));
    accumulator_ = 0;
    // The scene's roots are the children of the template's virtual root.
    for (auto& child : r.root->children()) {
        // A kept controller of the same name is already here; the copy destroys itself in its own created step.
        instantiate(*child, *scene_);
    }
    if (onSceneLoaded) onSceneLoaded(*scene_);
}

void Engine::frame(float unscaledDelta) {
    if (onFrameStart) onFrameStart();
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
    s.runPendingStarts();

    accumulator_ += t.deltaTime;
    int steps = 0;
    constexpr double kEpsilon = 1e-7;
    // The epsilon lets a step run when rounding leaves the sum a hair short.
    while (accumulator_ + kEpsilon >= t.fixedDeltaTime && steps < Time::kMaxStepsPerFrame) {
        t.inFixedStep = true;
        s.runFixedStep(t.fixedDeltaTime);
        t.inFixedStep = false;
        t.fixedTime += t.fixedDeltaTime;
        accumulator_ -= t.fixedDeltaTime;
        ++steps;
    }
    // With 0.02 s steps, a 0.25 s frame runs 12 and carries 0.01 s over; a 0.5 s frame stops after
    // 16 (0.32 s) and drops the other 0.18 s.
    if (steps == Time::kMaxStepsPerFrame && accumulator_ > t.fixedDeltaTime) accumulator_ = 0;  // fall behind, don't spiral

    s.runPendingStarts();
    s.runCallbacks(kOnUpdate);
    s.runCallbacks(kOnLateUpdate);
    s.endFrame();
    s.flushDestroyed();

    if (pendingScene_) {
        std::string name = *pendingScene_;
        // Cleared before the switch, so a loadScene call made while the new scene is being created
        // survives to the next frame.
        pendingScene_.reset();
        loads_.clear();
        switchTo(name);
        return;
    }
    for (size_t i = 0; i < loads_.size(); ++i) {
        // Holds its own reference, which keeps the load alive once loads_ is cleared.
        auto load = loads_[i];
        if (!load->allowSceneActivation) continue;
        loads_.clear();
        switchTo(load->name);
        load->progress = 1;
        load->isDone = true;
        return;
    }
}

void Engine::runFor(double seconds, float frameTime) {
    // The small slack stops rounding from adding an extra frame: 1 s at 0.25 s runs exactly 4.
    double end = time.realtimeSinceStartup + seconds - 1e-9;
    while (time.realtimeSinceStartup < end && !quitRequested) frame(frameTime);
}

void Engine::setApplicationFocus(bool focused) { scene_->broadcastApplicationFocus(focused); }
void Engine::setApplicationPause(bool paused) { scene_->broadcastApplicationPause(paused); }

}  // namespace ink
