/*
 * Drives an Engine frame by frame and compares the callbacks its components receive, logged as
 * text, with the expected sequence. Components append to the fixture's events vector, through a
 * global pointer or a log pointer of their own, and tests clear it between phases so that only
 * later calls are judged. The same log shows when routines resume once scaled and real time part
 * ways.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace ink {
namespace {

// Has to point at a live vector before a Recorder is added, since awake() can write to it at once.
// The fixture sets it anew for each test.
std::vector<std::string>* g_events = nullptr;

struct Recorder : Component {
    explicit Recorder(std::string l = "r") : label(std::move(l)) {}
    std::string label;
    bool spawnOnStart = false;
    void awake() override { g_events->push_back(label + ".awake"); }
    void onEnable() override { g_events->push_back(label + ".enable"); }
    void start() override {
        g_events->push_back(label + ".start");
        if (spawnOnStart) {
            auto* o = currentScene().createObject("spawned");
            o->addComponent<Recorder>("s");
        }
    }
    void update() override { g_events->push_back(label + ".update"); }
    void fixedUpdate() override { g_events->push_back(label + ".fixed"); }
    void onDisable() override { g_events->push_back(label + ".disable"); }
    void onDestroy() override { g_events->push_back(label + ".destroy"); }
};

struct Idle : Component {};

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { g_events = &events; }
    // Declared before the engine and so destroyed after it: a callback fired while the engine goes
    // down still has a vector to write to.
    std::vector<std::string> events;
    Engine engine;
};

TEST_F(LifecycleTest, CreatedThenStartedBeforeFirstStepsAndObjectsMadeInStartRunSameFrame) {
    auto* o = engine.scene().createObject("a");
    auto* r = o->addComponent<Recorder>();
    r->spawnOnStart = true;
    EXPECT_EQ(events, (std::vector<std::string>{"r.awake", "r.enable"}));
    events.clear();
    engine.frame(0.02f);
    // The spawned object's awake and enable run as its component is added, and its start still
    // precedes the first step. A 0.02 s frame makes one fixed step, which both objects get before
    // either is updated.
    EXPECT_EQ(events, (std::vector<std::string>{"r.start", "s.awake", "s.enable", "s.start", "r.fixed",
                                                "s.fixed", "r.update", "s.update"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedAndStartedOnlyWhenFirstShown) {
    auto* o = engine.scene().createObject("a");
    o->setActive(false);
    o->addComponent<Recorder>();
    engine.frame(0.02f);
    EXPECT_TRUE(events.empty());
    o->setActive(true);
    engine.frame(0.02f);
    // Adding the component to a hidden object ran nothing, not even awake. Showing the object
    // brings awake and enable, and the frame then runs start ahead of the steps.
    EXPECT_EQ(events, (std::vector<std::string>{"r.awake", "r.enable", "r.start", "r.fixed", "r.update"}));
    events.clear();
    o->setActive(false);
    o->setActive(true);
    engine.frame(0.02f);
    // awake and start are not repeated: hiding and showing the object again brings just the
    // disable and enable pair.
    EXPECT_EQ(events, (std::vector<std::string>{"r.disable", "r.enable", "r.fixed", "r.update"}));
}

TEST_F(LifecycleTest, ParentDeactivationStopsChildCallbacks) {
    auto* parent = engine.scene().createObject("p");
    auto* child = engine.scene().createObject("c", parent);
    child->addComponent<Recorder>();
    engine.frame(0.02f);
    events.clear();
    parent->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    engine.frame(0.02f);
    EXPECT_EQ(events, (std::vector<std::string>{"r.disable"}));
}

TEST_F(LifecycleTest, DeferredRemovalKeepsObjectUntilEndOfFrame) {
    auto* o = engine.scene().createObject("victim");
    o->addComponent<Recorder>();
    engine.frame(0.02f);
    Ref<GameObject> ref = o;
    engine.scene().destroy(o);
    EXPECT_TRUE(ref);
    EXPECT_EQ(engine.scene().find("victim"), o);  // still exists until the end of the frame
    EXPECT_TRUE(o->pendingDestroy());
    events.clear();
    engine.frame(0.02f);
    EXPECT_FALSE(ref);
    // destroy() only marks the object, so it still takes part in the frame that follows and is
    // disabled and destroyed at its end.
    EXPECT_EQ(events, (std::vector<std::string>{"r.fixed", "r.update", "r.disable", "r.destroy"}));
}

TEST_F(LifecycleTest, ImmediateRemovalAndDisabledComponent) {
    auto* o = engine.scene().createObject("a");
    auto* r = o->addComponent<Recorder>();
    engine.frame(0.02f);
    r->setEnabled(false);
    events.clear();
    engine.frame(0.02f);
    EXPECT_TRUE(events.empty());
    Ref<Recorder> ref = r;
    engine.scene().destroyImmediate(o);
    EXPECT_FALSE(ref);
}

struct AppListener : Component {
    // Used without a null check, so it has to be set before a pause or focus change is sent.
    std::vector<std::string>* log = nullptr;
    void onApplicationPause(bool paused) override {
        log->push_back(name() + (paused ? " paused" : " resumed"));
    }
    void onApplicationFocus(bool focused) override {
        log->push_back(name() + (focused ? " focused" : " unfocused"));
    }
};

TEST_F(LifecycleTest, PauseAndFocusReachLiveComponentsOnly) {
    for (const char* name : {"shown", "hidden", "off"}) {
        auto* listener = engine.scene().createObject(name)->addComponent<AppListener>();
        listener->log = &events;
    }
    engine.scene().find("hidden")->setActive(false);
    engine.scene().find("off")->getComponent<AppListener>()->setEnabled(false);
    engine.frame(0.02f);
    engine.setApplicationFocus(false);
    engine.setApplicationPause(true);
    EXPECT_EQ(events, (std::vector<std::string>{"shown unfocused", "shown paused"}));
}

TEST_F(LifecycleTest, OnlyOverriddenCallbacksAreDispatched) {
    EXPECT_EQ(callbackBitsOf<Idle>(), 0u);
    // Recorder also overrides awake, start and others, yet the bits cover only the two callbacks
    // that run as frames and fixed steps go by.
    EXPECT_EQ(callbackBitsOf<Recorder>(), unsigned(kOnUpdate | kOnFixedUpdate));
}

// --- routines and time scale

struct Waiter : Component {
    std::vector<std::string>* log = nullptr;
    bool flag = false;
    Routine scaled() {
        co_await waitSeconds(0.1);
        log->push_back("scaled");
    }
    Routine real() {
        co_await waitRealSeconds(0.1);
        log->push_back("real");
    }
    // The pointer is taken by value and copied into the condition, so the routine shares ownership
    // while it waits. The use count at the end of the test shows that these copies are gone.
    Routine until(std::shared_ptr<int> owned) {
        auto ownedSeen = [owned] { return *owned > 0; };
        co_await waitUntil(ownedSeen);
        co_await waitUntil([this] { return flag; });
        log->push_back("until");
        co_await nextFrame();
        log->push_back("next");
    }
};

TEST_F(LifecycleTest, RoutinesWaitInScaledAndRealTime) {
    auto* o = engine.scene().createObject("w");
    auto* w = o->addComponent<Waiter>();
    w->log = &events;
    w->startRoutine(w->scaled());
    w->startRoutine(w->real());
    auto owned = std::make_shared<int>(1);
    w->startRoutine(w->until(owned));
    engine.time.timeScale = 0;
    for (int i = 0; i < 10; ++i) engine.frame(0.02f);  // 0.2 s real, 0 s scaled
    EXPECT_EQ(events, (std::vector<std::string>{"real"}));
    EXPECT_EQ(engine.time.fixedTime, 0.0);  // no physics step while frozen
    engine.time.timeScale = 1;
    // The frozen frames count for nothing here: four frames make 0.08 s, short of the 0.1 s wait.
    for (int i = 0; i < 4; ++i) engine.frame(0.02f);
    EXPECT_EQ(events.size(), 1u);
    engine.frame(0.02f);  // the fifth 0.02 s frame reaches 0.1 s
    EXPECT_EQ(events, (std::vector<std::string>{"real", "scaled"}));
    w->flag = true;
    engine.frame(0.02f);
    EXPECT_EQ(events.back(), "until");
    engine.frame(0.02f);
    EXPECT_EQ(events.back(), "next");
    EXPECT_EQ(engine.scene().routineCount(), 0u);
    EXPECT_EQ(owned.use_count(), 1);  // what a condition captured is released exactly once
}

TEST_F(LifecycleTest, RoutinesStopWhenObjectDeactivatedOrRemoved) {
    auto* o = engine.scene().createObject("w");
    auto* w = o->addComponent<Waiter>();
    w->log = &events;
    w->startRoutine(w->scaled());
    o->setActive(false);
    o->setActive(true);
    // Half a second is five times the wait, so a routine that hiding had merely paused would have
    // logged by now.
    engine.runFor(0.5, 0.02f);
    EXPECT_TRUE(events.empty());
    w->startRoutine(w->scaled());
    engine.scene().destroy(o);
    engine.runFor(0.5, 0.02f);
    EXPECT_TRUE(events.empty());
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
    engine.runFor(1.0, 1.0f / 60.0f);
    EXPECT_NEAR(engine.time.fixedTime, 1.0, 0.021);
    // A 1/60 s frame is shorter than a 0.02 s step, so some frames run no step and their time
    // carries over. Rounding takes out the error of summing steps before the count is compared.
    long long steps = std::llround(engine.time.fixedTime / 0.02);
    EXPECT_EQ(steps, 50);
}

}  // namespace
}  // namespace ink
