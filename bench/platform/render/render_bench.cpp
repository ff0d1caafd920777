// One frame of rendering with our own rasteriser at 540 x 960: an empty
// frame (clear and present) next to a scene of 300 sprites and a 1,000-point
// line, plus the two halves of that frame (filling the draw list, rasterising).
// Standing still the scene is drawn from what the rasteriser keeps; the same
// scene with every sprite turning and the line sliding is drawn anew each frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "build_paths.h"
#include "platform/core/project_settings.h"
#include "platform/platform_components.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"

namespace ink {
namespace {

constexpr int kWidth = 540, kHeight = 960;

struct BusyScene {
    BusyScene() {
        ProjectSettings::instance().load(INKGUARD_RESOURCES_DIR "/ProjectSettings.json");
        registerPlatformComponents();
        Scene& s = engine.scene();
        s.createObject("Camera")->addComponent<Camera>()->orthographicSize = 6.4f;
        const char* art[] = {"Art/Rock", "Art/SpikedBall", "Art/SawBlade", "Art/Star", "Art/RoundButton"};
        for (int i = 0; i < 300; ++i) {
            GameObject* o = s.createObject("Sprite");
            o->setPosition({std::fmod(i * 1.37f, 7.0f) - 3.5f, std::fmod(i * 0.91f, 12.0f) - 6.0f, 0});
            o->setLocalEulerAngles({0, 0, i * 17.0f});
            o->setLocalScale({0.6f, 0.6f, 1});
            auto* sprite = o->addComponent<SpriteRenderer>();
            sprite->sprite = art[i % 5];
            sprite->sortingLayer = "Objects";
        }
        std::vector<Vec3> points;
        for (int i = 0; i < 1000; ++i) {
            float t = static_cast<float>(i) / 999;
            points.push_back({-3.2f + 6.4f * t, 3.0f * std::sin(t * 12.0f), 0});
        }
        GameObject* lineObject = s.createObject("Line");
        line = lineObject->addComponent<LineRenderer>();
        line->sortingLayer = "Drawing";
        line->setPositions(points);
    }
    Engine engine;
    LineRenderer* line;
};

void BM_EmptyFrame(benchmark::State& state) {
    OffscreenTarget target(kWidth, kHeight);
    DrawList empty;
    for (auto _ : state) target.render(empty, {0.97f, 0.95f, 0.89f, 1});
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_Frame300SpritesAndLongLine(benchmark::State& state) {
    BusyScene scene;
    OffscreenTarget target(kWidth, kHeight);
    DrawList list;
    for (auto _ : state) {
        Color clear = buildFrame(scene.engine.scene(), target.screen(), list);
        target.render(list, clear);
    }
    state.counters["vertices"] = static_cast<double>(list.vertexCount());
}
BENCHMARK(BM_Frame300SpritesAndLongLine)->Unit(benchmark::kMillisecond);

void BM_Frame300MovingSpritesAndLongLine(benchmark::State& state) {
    BusyScene scene;
    OffscreenTarget target(kWidth, kHeight);
    DrawList list;
    float turn = 0;
    for (auto _ : state) {
        turn += 1;
        for (auto& root : scene.engine.scene().roots()) {
            GameObject* o = root.get();
            Vec3 e = o->localEulerAngles();
            if (o->getComponent<SpriteRenderer>()) o->setLocalEulerAngles({e.x, e.y, e.z + 1});
        }
        scene.line->gameObject()->setPosition({0, std::sin(turn * 0.1f) * 0.05f, 0});
        Color clear = buildFrame(scene.engine.scene(), target.screen(), list);
        target.render(list, clear);
    }
    state.counters["vertices"] = static_cast<double>(list.vertexCount());
}
BENCHMARK(BM_Frame300MovingSpritesAndLongLine)->Unit(benchmark::kMillisecond);

// The CPU half: sorting, transforming and feathering into the draw list.
void BM_BuildFrame300SpritesAndLongLine(benchmark::State& state) {
    BusyScene scene;
    DrawList list;
    Screen screen{kWidth, kHeight, 160};
    for (auto _ : state) {
        buildFrame(scene.engine.scene(), screen, list);
        benchmark::DoNotOptimize(list.items().data());
    }
}
BENCHMARK(BM_BuildFrame300SpritesAndLongLine)->Unit(benchmark::kMillisecond);

// A stroke growing while it is drawn rebuilds its mesh once per new point.
void BM_RebuildLongLine(benchmark::State& state) {
    BusyScene scene;
    for (auto _ : state) {
        scene.line->setPosition(999, {3.2f, scene.line->getPosition(999).y + 1e-3f, 0});
        benchmark::DoNotOptimize(scene.line->mesh().vertices.data());
    }
}
BENCHMARK(BM_RebuildLongLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
