/*
 * Checks how the engine replaces one scene with another and which objects live through the change.
 * Its components write to a shared log through a global pointer, so the order of start, disable
 * and destroy calls can be compared as plain text. The fixture writes two scene files that both
 * contain the kept controller, then points the engine at them; tests request loads and advance
 * 0.02 s frames by hand, since a requested switch happens only at the end of a frame. The last
 * test covers lookup by name, path and type.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace ink {
namespace {

// Components are created by the engine and cannot see the fixture, so they reach its log through
// this pointer. It has to be set before any of them runs, since they use it without a check.
std::vector<std::string>* g_log = nullptr;

// A controller kept across scene loads; a second copy removes itself when created.
struct KeptController : Component {
    // Shared by all copies and outlives a scene, which is how a second copy recognises that it is
    // one too many. SetUp resets it so that a pointer from an earlier test is not mistaken for a
    // living controller.
    static inline KeptController* instance = nullptr;
    std::string label = "original";
    static void describe(ComponentFields& f) { f.field("label", &KeptController::label); }
    void awake() override {
        // The first copy registers itself and asks to be kept. A later one removes its whole
        // object and must return at once, or it would take over instance from the survivor.
        if (instance && instance != this) {
            g_log->push_back(label + " copy removed");
            gameObject()->scene()->destroyImmediate(gameObject());
            return;
        }
        instance = this;
        Engine::current().keepOnLoad(gameObject());
    }
    void start() override { g_log->push_back(label + " start"); }
    void onDisable() override { g_log->push_back(label + " disable"); }
    void onDestroy() override {
        // A removed duplicate is destroyed too, and must not clear the pointer to the copy that
        // stays.
        if (instance == this) instance = nullptr;
    }
    // Two waits in a row on different clocks, each followed by a log entry. An entry that is
    // missing or doubled after a scene change shows that the routine was dropped or restarted.
    Routine tick() {
        co_await waitSeconds(0.5);
        g_log->push_back(label + " scaled wait done");
        co_await waitRealSeconds(0.1);
        g_log->push_back(label + " real wait done");
    }
};

struct SceneObject : Component {
    void onDestroy() override { g_log->push_back(gameObject()->name + " destroy"); }
};

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log = &log;
        KeptController::instance = nullptr;
        auto& registry = ComponentRegistry::instance();
        registry.add<KeptController>("SceneTestKeptController");
        registry.add<SceneObject>("SceneTestObject");
        registerPhysicsComponents();
        dir =
            std::filesystem::temp_directory_path() /
            ("inkguard-scene-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        // Both scenes hold the kept controller, as every scene that may be opened first does.
        writeScene("First", R"([{"name": "Data", "components": [{"type": "SceneTestKeptController"}]},
                               {"name": "Crate", "components": [{"type": "SceneTestObject"}]}])");
        writeScene("Second",
                   R"([{"name": "Data", "components": [{"type": "SceneTestKeptController", "label": "copy"}]},
                                {"name": "Board", "components": [{"type": "SceneTestObject"}]}])");
        engine.resources.setRoot(dir.string());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void writeScene(const std::string& name, const std::string& objects) {
        ASSERT_TRUE(
            writeTextFile((dir / "scenes" / (name + ".json")).string(), R"({"objects": )" + objects + "}"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02f);
    }

    // Declared before engine, so it is destroyed after it: components torn down with the engine
    // can still write their last entries.
    std::vector<std::string> log;
    std::filesystem::path dir;
    Engine engine;
};

TEST_F(SceneTest, KeptObjectMovesOverWithItsRoutinesAndBodyWhileTheRestLeaves) {
    ASSERT_TRUE(engine.loadSceneNow("First"));
    GameObject* data = engine.scene().find("Data");
    ASSERT_NE(data, nullptr);
    auto* controller = data->getComponent<KeptController>();
    // A kept object with a falling body: it must go on falling in the next scene's world.
    data->addComponent<CircleCollider2D>()->setRadius(0.1f);
    auto* body = data->addComponent<Rigidbody2D>();
    // Lets start run and the body enter the world before the routine begins.
    frames(1);
    controller->startRoutine(controller->tick());
    frames(5);
    float heightBefore = body->position().y;
    // A Ref tests false once its target is gone, so survival can be checked before the raw
    // pointers are used again.
    Ref<KeptController> kept = controller;

    engine.loadScene("Second");
    EXPECT_EQ(engine.scene().name(), "First");  // at once means at the end of this frame
    frames(1);
    EXPECT_EQ(engine.scene().name(), "Second");
    EXPECT_TRUE(kept);
    EXPECT_EQ(KeptController::instance, controller);
    EXPECT_EQ(engine.scene().find("Data"), data);
    EXPECT_EQ(engine.scene().find("Crate"), nullptr);
    EXPECT_NE(engine.scene().findComponent<SceneObject>(), nullptr);  // Board
    EXPECT_EQ(engine.scene().findComponents<KeptController>().size(), 1u);
    // The exact list fixes the order: Crate leaves before the new scene's controller wakes, and
    // that duplicate goes before its own start. Its entry reads "copy copy removed" because its
    // label is "copy".
    EXPECT_EQ(log, (std::vector<std::string>{"original start", "Crate destroy", "copy copy removed"}));

    // With the 6 frames already run since the routine began, this makes 36 frames or 0.72 s, more
    // than the 0.5 s and 0.1 s waits together. The switch falls inside the first wait.
    frames(30);
    EXPECT_EQ(log.back(), "original real wait done");
    EXPECT_EQ(std::count(log.begin(), log.end(), "original scaled wait done"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "original disable"), 0);
    EXPECT_LT(body->position().y, heightBefore - 0.1f);
    EXPECT_LT(body->velocity().y, -3.0f);  // kept its speed and gravity went on
}

TEST_F(SceneTest, BackgroundLoadWaitsForActivationWhileTheCurrentSceneRuns) {
    ASSERT_TRUE(engine.loadSceneNow("First"));
    GameObject* crate = engine.scene().find("Crate");
    std::shared_ptr<SceneLoad> load = engine.loadSceneAsync("Second");
    // Holds the finished load back: progress stops at 0.9 and isDone stays false, however many
    // frames pass, until the flag is set again.
    load->allowSceneActivation = false;
    long long framesBefore = engine.time.frameCount;
    frames(20);
    EXPECT_EQ(engine.scene().name(), "First");
    EXPECT_EQ(engine.scene().find("Crate"), crate);
    EXPECT_FALSE(load->isDone);
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_EQ(engine.time.frameCount, framesBefore + 20);

    load->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_FALSE(load->failed);
    EXPECT_FLOAT_EQ(load->progress, 1);
    EXPECT_EQ(engine.scene().name(), "Second");
    EXPECT_NE(engine.scene().find("Board"), nullptr);

    // A scene that cannot be found is reported as done and failed straight from the call, without
    // a frame in between, and the following frame must not switch anything.
    std::shared_ptr<SceneLoad> missing = engine.loadSceneAsync("Nowhere");
    EXPECT_TRUE(missing->isDone);
    EXPECT_TRUE(missing->failed);
    frames(1);
    EXPECT_EQ(engine.scene().name(), "Second");

    // A load switching at once overtakes one held back, which then reports it will not happen.
    std::shared_ptr<SceneLoad> held = engine.loadSceneAsync("Second");
    held->allowSceneActivation = false;
    engine.loadScene("First");
    frames(1);
    EXPECT_EQ(engine.scene().name(), "First");
    EXPECT_TRUE(held->isDone);
    EXPECT_TRUE(held->failed);
}

TEST_F(SceneTest, FindsObjectsByNameAndPathAndComponentsByType) {
    ASSERT_TRUE(engine.loadSceneNow("First"));
    Scene& scene = engine.scene();
    GameObject* crate = scene.find("Crate");
    GameObject* lid = scene.createObject("Lid", crate);
    EXPECT_EQ(scene.find("Lid"), lid);
    EXPECT_EQ(scene.find("Crate/Lid"), lid);
    // A path is matched step by step, so Lid is found below Crate but not below Data, while the
    // bare name finds it at any depth.
    EXPECT_EQ(scene.find("Data/Lid"), nullptr);
    lid->setActive(false);
    EXPECT_EQ(scene.find("Lid"), nullptr);
    // Inactive objects are skipped unless the second argument is true. The same rule holds below
    // for lookup by component type, once Crate itself is switched off.
    EXPECT_EQ(scene.find("Lid", true), lid);
    EXPECT_EQ(scene.findComponent<SceneObject>(), crate->getComponent<SceneObject>());
    crate->setActive(false);
    EXPECT_EQ(scene.findComponent<SceneObject>(), nullptr);
    EXPECT_EQ(scene.findComponent<SceneObject>(true), crate->getComponent<SceneObject>());
}

}  // namespace
}  // namespace ink
