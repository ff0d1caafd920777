// The running engine: the clock, input, resources and the active scene, and the
// frame loop that drives them. One engine runs at a time; game code reaches it
// through Engine::current() or the shorthands below.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/resources.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace ink {

struct Screen {
    int width = 540;  // pixels
    int height = 960;
    float dpi = 160;
};

// A background scene load: prepared at once, switched in at the end of the first
// frame in which activation is allowed. The current scene runs on meanwhile.
struct SceneLoad {
    std::string name;
    bool allowSceneActivation = true;
    bool isDone = false;  // switched in (or failed)
    bool failed = false;  // could not be prepared, or another scene switch overtook it
    float progress = 0;   // 0.9 while held back, 1 once switched
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    Time time;
    Input input;
    Screen screen;
    Resources resources;

    Scene& scene() { return *scene_; }
    // Switches at the end of the current frame. An unknown scene logs an error and keeps the current one.
    void loadScene(const std::string& name);
    std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
    // Replaces the scene now (start-up and tests). Asked during a frame, it waits for
    // the end of that frame like loadScene. False when the scene cannot be loaded.
    bool loadSceneNow(const std::string& name);
    // Marks the root of `object` to survive scene loads: it moves over, still enabled,
    // its routines running.
    void keepOnLoad(GameObject* object);

    // One frame of `unscaledDelta` real seconds.
    void frame(float unscaledDelta);
    // Runs frames of a fixed length until `seconds` of real time have passed.
    void runFor(double seconds, float frameTime = 1.0f / 60.0f);

    void setApplicationFocus(bool focused);
    void setApplicationPause(bool paused);

    // Called after every scene switch (the new scene is in place and its objects created).
    std::function<void(Scene&)> onSceneLoaded;
    // Called at the start of every frame, before input is applied (the window polls here).
    std::function<void()> onFrameStart;
    // Set by the app when the player closes the window.
    bool quitRequested = false;

  private:
    bool switchTo(const std::string& name);
    void dropLoads(const SceneLoad* except);
    void runFixedSteps();
    std::unique_ptr<Scene> scene_;
    std::optional<std::string> pendingScene_;
    std::vector<std::shared_ptr<SceneLoad>> loads_;
    double accumulator_ = 0;
    bool inFrame_ = false;
};

inline Scene& currentScene() {
    return Engine::current().scene();
}

}  // namespace ink
