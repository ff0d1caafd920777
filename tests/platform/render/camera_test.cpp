/*
 * Checks that a camera's world and screen conversions agree with each other and with the matrix
 * used for drawing, and that Camera::main() follows objects being switched off or destroyed. Each
 * test gets a fresh fixture, so its Engine starts without cameras from other tests, and makeCamera
 * adds them to that engine's scene.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"

namespace ink {
namespace {

class CameraTest : public ::testing::Test {
  protected:
    Camera* makeCamera(Vec2 position, float size) {
        GameObject* o = engine.scene().createObject("Camera");
        o->setPosition(Vec3(position));
        auto* cam = o->addComponent<Camera>();
        cam->orthographicSize = size;
        return cam;
    }
    Engine engine;
};

TEST_F(CameraTest, WorldAndScreenPointsMapBothWaysOnTallAndWideScreens) {
    struct Case {
        const char* what;
        Screen screen;
        // Screen y counts up from the bottom. Half the height spans 5 units, so the half width is
        // 5 * 540 / 960 = 2.8125 in portrait and 5 * 1600 / 900 = 8.8889 on the wide screen.
        // Points out of view are not clamped: y = -4 is 6 units below the centre, and 450 - 6 * 90
        // = -90.
        Vec2 world, expectedScreen;
    };
    // Camera at (1, 2) showing 5 units above and below its centre.
    const Case cases[] = {
        {"portrait centre", {540, 960, 160}, {1, 2}, {270, 480}},
        {"portrait top right corner", {540, 960, 160}, {1 + 2.8125f, 7}, {540, 960}},
        {"portrait bottom left corner", {540, 960, 160}, {1 - 2.8125f, -3}, {0, 0}},
        {"wide centre", {1600, 900, 160}, {1, 2}, {800, 450}},
        {"wide right edge, half way up", {1600, 900, 160}, {1 + 8.8889f, 2}, {1600, 450}},
        {"wide below the view", {1600, 900, 160}, {1, -4}, {800, -90}},
    };
    Camera* cam = makeCamera({1, 2}, 5);
    for (const Case& c : cases) {
        Vec2 s = cam->worldToScreenPoint(c.world, c.screen);
        EXPECT_NEAR(s.x, c.expectedScreen.x, 0.01f) << c.what;
        EXPECT_NEAR(s.y, c.expectedScreen.y, 0.01f) << c.what;
        // Feeds back the computed point rather than the expected one, so this checks a true round
        // trip.
        Vec2 back = cam->screenToWorldPoint(s, c.screen);
        EXPECT_NEAR(back.x, c.world.x, 1e-4f) << c.what;
        EXPECT_NEAR(back.y, c.world.y, 1e-4f) << c.what;
        // The draw list's pixels are the same point with y counted from the top.
        Vec2 px = cam->renderView(c.screen).worldToPixels.apply(c.world);
        EXPECT_NEAR(px.x, s.x, 0.01f) << c.what;
        EXPECT_NEAR(px.y, c.screen.height - s.y, 0.01f) << c.what;
    }
}

TEST_F(CameraTest, ConversionsFollowTheEnginesScreen) {
    Camera* cam = makeCamera({0, 0}, 6.4f);
    // Set after the camera exists, yet the calls without a screen argument must use it. 1920
    // pixels over 12.8 units gives 150 pixels per unit.
    engine.screen = {1080, 1920, 320};
    EXPECT_NEAR(cam->worldToScreenPoint({1, 1}).x, 540 + 150, 0.01f);
    EXPECT_NEAR(cam->screenToWorldPoint({540, 960 + 150}).y, 1, 1e-5f);
}

TEST_F(CameraTest, MainIsTheFirstLiveCameraOfTheRunningScene) {
    Camera* first = makeCamera({0, 0}, 5);
    Camera* second = makeCamera({3, 0}, 5);
    EXPECT_EQ(Camera::main(), first);
    first->gameObject()->setActive(false);
    EXPECT_EQ(Camera::main(), second);
    // The first camera is still inactive, so none is left to be main. The second pointer must not
    // be used after this.
    engine.scene().destroyImmediate(second->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace ink
