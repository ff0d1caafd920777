// A headless gameplay corner for drawing: camera, the drawing manager and the
// pointer from their templates, a game controller that only receives the end
// of drawing, and touches pushed through the engine's input one frame each.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "build_paths.h"
#include "data/data_param.h"
#include "drawing/drawing_manager.h"
#include "game/game_components.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"

namespace ink::drawtest {

// Points along x, `step` apart, starting at x = 0.
inline std::vector<Vec2> row(int count, float step, float y = 0) {
    std::vector<Vec2> out;
    for (int i = 0; i < count; ++i) out.push_back({static_cast<float>(i) * step, y});
    return out;
}

// Stands in for the game controller's frame: hands the input to the manager,
// optionally putting the pointer exactly where a test wants it first.
struct DrawDriver : Component {
    Ref<DrawingManager> manager;
    std::optional<Vec2> pointerAt;
    void update() override {
        if (!manager) return;
        if (pointerAt && manager->mousePointer) {
            if (auto* body = manager->mousePointer->getComponent<Rigidbody2D>())
                body->setPosition(*pointerAt);
            manager->mousePointer->setPosition({pointerAt->x, pointerAt->y, 0});
        }
        manager->OnUpdate();
    }
};

class DrawingTest : public ::testing::Test {
  protected:
    DrawingTest() {
        EXPECT_TRUE(bootGameTypes(INKGUARD_RESOURCES_DIR));
        engine.screen = {540, 960, 160};
        DataParam::canNotDraw = false;

        GameObject* cam = scene().createObject("Main Camera");
        cam->tag = "MainCamera";
        cam->addComponent<Camera>()->orthographicSize = 5;

        manager = spawn("Drawing/DrawingManager")->getComponent<DrawingManager>();
        pointer = spawn("Drawing/MousePointer");

        GameObject* flow = scene().createObject("GameController");
        controller = flow->addComponent<GameController>();
        controller->state = GameController::STATE::PLAY;
        driver = flow->addComponent<DrawDriver>();
        driver->manager = manager;
    }

    Scene& scene() { return engine.scene(); }

    GameObject* spawn(const std::string& resource) {
        const LoadResult& r = engine.resources.loadTemplate(resource);
        EXPECT_TRUE(r.root) << resource;
        return r.root ? instantiate(*r.root, scene()) : nullptr;
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(1.0f / 60.0f);
    }
    // Frames until `seconds` of game time have passed.
    void runFor(double seconds) { engine.runFor(seconds); }

    Vec2 screenOf(Vec2 world) const { return Camera::main()->worldToScreenPoint(world); }

    // One pointer event and its frame; with `exact`, the pointer is put on the point too.
    void touch(InputEvent::Kind kind, Vec2 world, bool exact) {
        if (exact) driver->pointerAt = world;
        engine.input.push({kind, screenOf(world), 0});
        frame();
    }
    void down(Vec2 w, bool exact = true) { touch(InputEvent::Kind::PointerDown, w, exact); }
    void move(Vec2 w, bool exact = true) { touch(InputEvent::Kind::PointerMove, w, exact); }
    void up(Vec2 w, bool exact = true) { touch(InputEvent::Kind::PointerUp, w, exact); }

    // A whole stroke through the points, pointer placed exactly at each.
    void stroke(const std::vector<Vec2>& points) {
        down(points.front());
        for (size_t i = 1; i < points.size(); ++i) move(points[i]);
        up(points.back());
    }

    // Lets the pointer's joint pull it, as in the game: `framesPer` frames per point.
    void followedStroke(const std::vector<Vec2>& points, int framesPer = 1) {
        down(points.front(), false);
        for (size_t i = 1; i < points.size(); ++i) {
            engine.input.push({InputEvent::Kind::PointerMove, screenOf(points[i]), 0});
            frame(framesPer);
        }
        frame(3);  // a finger comes to rest before it lifts
        up(points.back(), false);
    }

    GameObject* strokeObject(int number) { return scene().find("Drawing" + std::to_string(number)); }

    Engine engine;
    DrawingManager* manager = nullptr;
    GameObject* pointer = nullptr;
    GameController* controller = nullptr;
    DrawDriver* driver = nullptr;
};

}  // namespace ink::drawtest
