// Drawing costs. AcceptSampleAsStrokeGrows draws one stroke of 2,000 samples and
// times each accepted sample (the sample, its outline and collider update, and
// the physics world taking the change), reporting the cost near 10 points and
// near 2,000 and their ratio, which should stay near 1, and the drawing side
// alone at both ends. StepWith300Strokes times
// one physics step of a level holding 300 finished strokes at rest on shelves,
// and reports the average step while all of them land at once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "build_paths.h"
#include "drawing/drawing_manager.h"
#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/core/project_settings.h"
#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/platform_components.h"

namespace ink {
namespace {

using Clock = std::chrono::steady_clock;

struct DrawingLevel {
    DrawingLevel() {
        ProjectSettings::instance().load(INKGUARD_RESOURCES_DIR "/ProjectSettings.json");
        registerPlatformComponents();
        registerGameComponents();
        manager = instantiate(*engine.resources.loadTemplate("Drawing/DrawingManager").root, engine.scene())
                      ->getComponent<DrawingManager>();
        pointer = instantiate(*engine.resources.loadTemplate("Drawing/MousePointer").root, engine.scene());
        engine.frame(1.0f / 60);  // the manager starts
    }

    void place(Vec2 p) {
        pointer->getComponent<Rigidbody2D>()->setPosition(p);
        pointer->setPosition({p.x, p.y, 0});
    }
    void begin(Vec2 p) {
        place(p);
        manager->StarPrefab();
    }
    void sample(Vec2 p) {
        place(p);
        manager->DrawVisibleLine();
    }
    // Any query brings the changed colliders into the world, as the next step would.
    void sync() { Physics2D::overlapPoint({-1000, -1000}); }
    void step() { engine.scene().system<PhysicsWorld>().fixedStep(0.02f); }

    Engine engine;
    DrawingManager* manager = nullptr;
    GameObject* pointer = nullptr;
};

// A wavy line far longer than any screen, 0.12 apart: every sample is accepted.
Vec2 wavePoint(int i) {
    float x = 0.12f * static_cast<float>(i);
    return {x, 0.8f * std::sin(x * 0.7f)};
}

void BM_AcceptSampleAsStrokeGrows(benchmark::State& state) {
    constexpr int kPoints = 2000;
    constexpr int kWindow = 10;  // samples averaged at each end
    double early = 0, late = 0, drawEarly = 0, drawLate = 0;
    long runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DrawingLevel level;
        level.manager->verticesDistance = 0.1f;
        level.begin(wavePoint(0));
        level.sync();
        state.ResumeTiming();
        for (int i = 1; i < kPoints; ++i) {
            auto t0 = Clock::now();
            level.sample(wavePoint(i));
            auto t1 = Clock::now();
            level.sync();
            double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
            double drawNs = std::chrono::duration<double, std::nano>(t1 - t0).count();
            if (i >= 10 && i < 10 + kWindow) early += ns, drawEarly += drawNs;
            if (i >= kPoints - kWindow) late += ns, drawLate += drawNs;
            // The frame's physics step, as in the game; not part of the sample's cost.
            state.PauseTiming();
            level.step();
            state.ResumeTiming();
        }
        state.PauseTiming();
        if (level.manager->posCount != kPoints - 1) state.SkipWithError("a sample was dropped");
        level.manager->EndDrawing();
        state.ResumeTiming();
        ++runs;
    }
    const double samples = static_cast<double>(runs * kWindow);
    early /= samples, late /= samples, drawEarly /= samples, drawLate /= samples;
    // The drawing side alone: sampling, outline and the pieces of the changed chunk.
    state.counters["drawing_ns_at_10"] = drawEarly;
    state.counters["drawing_ns_at_2000"] = drawLate;
    state.counters["ns_per_sample_at_10"] = early;
    state.counters["ns_per_sample_at_2000"] = late;
    state.counters["ratio_2000_over_10"] = late / early;
}
BENCHMARK(BM_AcceptSampleAsStrokeGrows)->Unit(benchmark::kMillisecond)->Iterations(5);

// Strokes of several kinds: lines, arcs, zigzags and loops, 20 to 60 samples.
std::vector<Vec2> strokeShape(int kind, Vec2 at) {
    std::vector<Vec2> out;
    for (int i = 0; i < 20 + 10 * kind; ++i) {
        float t = static_cast<float>(i) * 0.12f;
        switch (kind) {
            case 0:
                out.push_back(at + Vec2{t, 0});
                break;
            case 1:
                out.push_back(at + Vec2{std::cos(t * 0.8f), std::sin(t * 0.8f) + 1} * 0.8f);
                break;
            case 2:
                out.push_back(at + Vec2{t * 0.5f, (i / 4) % 2 ? 0.3f : 0.0f} +
                              Vec2{0, 0.05f * static_cast<float>(i % 4)});
                break;
            default:
                out.push_back(at + Vec2{0.7f * std::sin(t), 0.35f * std::sin(2 * t) + 0.4f});
                break;
        }
    }
    return out;
}

void BM_StepWith300Strokes(benchmark::State& state) {
    DrawingLevel level;
    Scene& scene = level.engine.scene();
    // Ten shelves of thirty bays, each bay wide enough for one stroke.
    for (int row = 0; row < 10; ++row) {
        GameObject* shelf = scene.createObject("Shelf");
        shelf->setPosition({60, static_cast<float>(row) * 4 - 0.25f, 0});
        shelf->addComponent<BoxCollider2D>()->setSize({130, 0.5f});
    }
    // Drawn in still air so that all 300 land together afterwards: the hardest steps.
    PhysicsWorld& world = scene.system<PhysicsWorld>();
    Vec2 gravity = world.gravity();
    world.setGravity({0, 0});
    for (int i = 0; i < 300; ++i) {
        Vec2 at{static_cast<float>(i % 30) * 4.2f, static_cast<float>(i / 30) * 4 + 0.6f};
        std::vector<Vec2> points = strokeShape(i % 4, at);
        level.begin(points.front());
        for (size_t k = 1; k < points.size(); ++k) {
            level.sample(points[k]);
            if (k % 4 == 0) level.step();  // the world steps while a finger draws
        }
        level.manager->EndDrawing();
    }
    level.engine.frame(1.0f / 60);
    world.setGravity(gravity);
    for (auto* rb : scene.findComponents<Rigidbody2D>()) rb->wakeUp();  // they dozed off in still air

    auto t0 = Clock::now();
    constexpr int kLanding = 100;
    for (int i = 0; i < kLanding; ++i) world.fixedStep(0.02f);
    double landing = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kLanding;
    for (int i = 0; i < 400; ++i) world.fixedStep(0.02f);  // at rest

    for (auto _ : state) world.fixedStep(0.02f);

    int bodies = 0, shapes = 0;
    for (auto* rb : scene.findComponents<Rigidbody2D>())
        if (rb->gameObject()->name.rfind("Drawing", 0) == 0) {
            ++bodies;
            for (auto* c : rb->gameObject()->getComponents<Collider2D>()) shapes += c->shapeCount();
        }
    state.counters["strokes"] = bodies;
    state.counters["shapes"] = shapes;
    state.counters["us_per_step_landing"] = landing;
}
BENCHMARK(BM_StepWith300Strokes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
