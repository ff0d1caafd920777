/*
 * Plays the Demo scene inside the test process by pushing pointer events into the engine and
 * running a frame after each. The results are read from the scene's root objects, where a drag
 * over free space must add a falling "Stroke" and a drag over the list must add none. Settings and
 * component types are set up before the scene is loaded.
 */
#include <gtest/gtest.h>

#include "app/demo_components.h"
#include "build_paths.h"
#include "platform/core/engine.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/platform_components.h"
#include "platform/render/line_renderer.h"

namespace ink {
namespace {

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ProjectSettings::instance().load(INKGUARD_RESOURCES_DIR "/ProjectSettings.json"));
        registerPlatformComponents();
        registerDemoComponents();
        ASSERT_TRUE(engine.loadSceneNow("Demo"));
    }
    // A drag along a row of the 540 x 960 screen (pixels, origin bottom left).
    void drag(float fromX, float toX, float y) {
        engine.input.push({InputEvent::Kind::PointerDown, {fromX, y}});
        engine.frame(1.0f / 60);
        // From 60 to 200 this gives twelve moves, at 60, 72 and so on up to 192. The release then
        // supplies the exact end.
        for (float x = fromX; x <= toX; x += 12) {
            engine.input.push({InputEvent::Kind::PointerMove, {x, y}});
            engine.frame(1.0f / 60);
        }
        engine.input.push({InputEvent::Kind::PointerUp, {toX, y}});
        engine.frame(1.0f / 60);
    }
    std::vector<GameObject*> strokes() {
        std::vector<GameObject*> out;
        for (auto& o : engine.scene().roots())
            if (o->name == "Stroke") out.push_back(o.get());
        return out;
    }
    Engine engine;
};

TEST_F(DemoTest, ADrawnLineBecomesAFallingBodyButDragsOnTheListOnlyScroll) {
    drag(60, 200, 560);
    auto drawn = strokes();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_TRUE(drawn[0]->getComponent<Rigidbody2D>());
    EXPECT_GT(drawn[0]->getComponent<LineRenderer>()->positionCount(), 8);
    float before = drawn[0]->position().y;
    engine.runFor(0.5, 1.0f / 60);
    EXPECT_LT(drawn[0]->position().y, before - 0.5f);

    drag(320, 480, 420);  // across the list
    // The first stroke is still in the scene, so a count of one means the second drag drew
    // nothing.
    EXPECT_EQ(strokes().size(), 1u);
}

}  // namespace
}  // namespace ink
