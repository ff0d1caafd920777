// A physics step of 200 mixed bodies piling into a box, through our layer and in
// a bare Box2D world built from the same shapes. LayerOverBare times both in one
// run and reports the ratio (what our layer adds per step).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/polygon_decomposition.h"

namespace ink {
namespace {

constexpr int kBodies = 200;
// With kStep of 0.02 s, one run covers 5 s of simulated time.
constexpr int kStepsPerRun = 250;  // long enough to pile up, short of everything sleeping
constexpr float kStep = 0.02f;

// Three teeth under a bar: concave, so it becomes several pieces.
const std::vector<Vec2> kComb{{-1.5f, 0},    {-1, 0},   {-1, 0.5f}, {-0.25f, 0.5f}, {-0.25f, 0}, {0.25f, 0},
                              {0.25f, 0.5f}, {1, 0.5f}, {1, 0},     {1.5f, 0},      {1.5f, 1},   {-1.5f, 1}};

// The order matters: bodySpecs casts i % 4 to this type, so the four kinds take turns and 200
// bodies give 50 of each.
enum class Kind { Box, Circle, Comb, Plank };

// One body of the pile, in terms both scenes can build from, so that they start from the same
// layout. The angle is in degrees and is not wrapped: the last body has 11 * 199 = 2189.
struct BodySpec {
    Kind kind;
    Vec2 position;
    float degrees;
};

// Lays the bodies out in 20 rows of ten, between the walls' inner faces at x = -5.5 and 5.5. Body
// 23, for example, is a plank at x = -4.5 + 3 = -1.5 and y = 1 + 0.9 * 2 = 2.8, turned by 253
// degrees. Nothing is random, so every run and both scenes get the same pile.
std::vector<BodySpec> bodySpecs() {
    std::vector<BodySpec> out;
    for (int i = 0; i < kBodies; ++i)
        out.push_back({static_cast<Kind>(i % 4),
                       {-4.5f + 1.0f * static_cast<float>(i % 10), 1.0f + 0.9f * static_cast<float>(i / 10)},
                       11.0f * static_cast<float>(i)});
    return out;
}

// Box2D polygons must be convex, so the bare world needs the comb already cut up. The 0.25 scale
// has to match the one in LayerScene, or the two worlds would hold different shapes; it makes the
// comb 0.75 wide and 0.25 high.
std::vector<ConvexPiece> combPieces() {
    std::vector<Vec2> small;
    for (Vec2 p : kComb) small.push_back(p * 0.25f);
    return decomposePolygon(small);
}

// --- through our layer --------------------------------------------------------

struct LayerScene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    LayerScene() {
        Scene& scene = engine->scene();
        // Sizes are full widths here. The walls get no Rigidbody2D, unlike the bodies below.
        auto wall = [&](Vec2 at, Vec2 size) {
            GameObject* o = scene.createObject("Wall");
            o->setLocalPosition({at.x, at.y, 0});
            o->addComponent<BoxCollider2D>()->setSize(size);
        };
        wall({0, -0.5f}, {12, 1});
        wall({-6, 10}, {1, 22});
        wall({6, 10}, {1, 22});
        // 1.2 by 0.08 around the origin, the same rectangle as SetAsBox(0.6f, 0.04f) in the bare
        // world.
        std::vector<Vec2> plank{{-0.6f, -0.04f}, {0.6f, -0.04f}, {0.6f, 0.04f}, {-0.6f, 0.04f}};
        std::vector<Vec2> comb;
        for (Vec2 p : kComb) comb.push_back(p * 0.25f);
        for (const BodySpec& b : bodySpecs()) {
            GameObject* o = scene.createObject("Body");
            o->setLocalPosition({b.position.x, b.position.y, 0});
            o->setLocalEulerAngles({0, 0, b.degrees});
            switch (b.kind) {
                case Kind::Box:
                    o->addComponent<BoxCollider2D>()->setSize({0.4f, 0.3f});
                    break;
                case Kind::Circle:
                    o->addComponent<CircleCollider2D>()->setRadius(0.2f);
                    break;
                case Kind::Comb:
                    o->addComponent<PolygonCollider2D>()->setPath(comb);
                    break;
                case Kind::Plank:
                    o->addComponent<PolygonCollider2D>()->setPath(plank);
                    break;
            }
            o->addComponent<Rigidbody2D>();
        }
        engine->frame(kStep);  // bodies made; the timed steps follow
    }
    // A whole engine frame, so the layer's figure includes whatever else the engine does in a
    // frame, not just the physics.
    void step() { engine->frame(kStep); }
};

// --- bare Box2D ---------------------------------------------------------------

struct BareScene {
    b2World world{b2Vec2(0, -9.81f)};
    BareScene() {
        auto wall = [&](Vec2 at, Vec2 size) {
            b2BodyDef def;
            def.position.Set(at.x, at.y);
            b2PolygonShape box;
            // SetAsBox takes half extents, hence the halving. The body keeps the default static
            // type, so a density of 0 is enough.
            box.SetAsBox(size.x / 2, size.y / 2);
            world.CreateBody(&def)->CreateFixture(&box, 0);
        };
        wall({0, -0.5f}, {12, 1});
        wall({-6, 10}, {1, 22});
        wall({6, 10}, {1, 22});
        std::vector<ConvexPiece> comb = combPieces();
        for (const BodySpec& b : bodySpecs()) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(b.position.x, b.position.y);
            // Box2D takes angles in radians.
            def.angle = b.degrees * kDegToRad;
            def.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fixture;
            fixture.friction = 0.4f;
            fixture.density = 1;
            // Both shapes can be locals, and the polygon can be set again for each comb piece,
            // because CreateFixture clones the shape it is given.
            b2PolygonShape polygon;
            b2CircleShape circle;
            switch (b.kind) {
                case Kind::Box:
                    polygon.SetAsBox(0.2f, 0.15f);
                    fixture.shape = &polygon;
                    body->CreateFixture(&fixture);
                    break;
                case Kind::Circle:
                    circle.m_radius = 0.2f;
                    fixture.shape = &circle;
                    body->CreateFixture(&fixture);
                    break;
                case Kind::Comb:
                    for (const ConvexPiece& piece : comb) {
                        // A piece must have no more than b2_maxPolygonVertices corners to fit this
                        // array.
                        b2Vec2 vs[b2_maxPolygonVertices];
                        for (size_t i = 0; i < piece.size(); ++i) vs[i].Set(piece[i].x, piece[i].y);
                        polygon.Set(vs, static_cast<int32>(piece.size()));
                        fixture.shape = &polygon;
                        body->CreateFixture(&fixture);
                    }
                    break;
                case Kind::Plank:
                    polygon.SetAsBox(0.6f, 0.04f);
                    fixture.shape = &polygon;
                    body->CreateFixture(&fixture);
                    break;
            }
            // One kilogram each, as the layer's authored mass gives them.
            b2MassData md;
            body->GetMassData(&md);
            float scale = 1.0f / md.mass;
            // Box2D gives and takes the inertia about the body's origin, while scaling applies to
            // the part about the centre of mass. So the offset term is taken off, the rest scaled,
            // and the term put back for a mass of 1. For the box, mass 0.12 and inertia 0.0025
            // become 1 and about 0.0208; its centre is at the origin, so the offset is zero. This
            // must come before md.mass is overwritten, since it uses the old mass.
            md.I = (md.I - md.mass * b2Dot(md.center, md.center)) * scale + b2Dot(md.center, md.center);
            md.mass = 1;
            body->SetMassData(&md);
        }
    }
    // Eight velocity and three position iterations per step.
    void step() { world.Step(kStep, 8, 3); }
};

// Times kStepsPerRun steps as one iteration. Each iteration needs a new scene, since stepping an
// old one would time a pile that has already settled. SceneType needs a default constructor and
// step().
template <class SceneType>
void runSteps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<SceneType>();
        state.ResumeTiming();
        for (int i = 0; i < kStepsPerRun; ++i) scene->step();
        state.PauseTiming();
        // Destroyed by hand while the timer is paused; left to the end of the loop body, the
        // teardown would be timed.
        scene.reset();
        state.ResumeTiming();
    }
    // Counts steps as items, so the report also gives steps per second.
    state.SetItemsProcessed(state.iterations() * kStepsPerRun);
}

void BM_PhysicsStepOurLayer(benchmark::State& state) {
    runSteps<LayerScene>(state);
}
void BM_PhysicsStepBareBox2D(benchmark::State& state) {
    runSteps<BareScene>(state);
}

// Returns the seconds spent stepping. The clock starts after the scene is built and is read before
// it is destroyed, so neither counts.
template <class SceneType>
double timeRun() {
    SceneType scene;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStepsPerRun; ++i) scene.step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both alternately in every iteration, so machine noise hits them alike.
void BM_PhysicsStepLayerOverBare(benchmark::State& state) {
    double layer = 0, bare = 0;
    for (auto _ : state) {
        layer += timeRun<LayerScene>();
        bare += timeRun<BareScene>();
    }
    // The sums are in seconds over all iterations: 4 iterations totalling 0.5 s give 1e3 * 0.5 /
    // (4 * 250) = 0.5 ms per step. The benchmark's own time also covers building and destroying
    // the scenes, so the counters are the figures to compare.
    state.counters["layer_ms_per_step"] =
        1e3 * layer / static_cast<double>(state.iterations() * kStepsPerRun);
    state.counters["bare_ms_per_step"] = 1e3 * bare / static_cast<double>(state.iterations() * kStepsPerRun);
    state.counters["ratio"] = bare > 0 ? layer / bare : 0;
}

BENCHMARK(BM_PhysicsStepOurLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsStepBareBox2D)->Unit(benchmark::kMillisecond);
// The longer minimum time gathers more alternating pairs for the ratio.
BENCHMARK(BM_PhysicsStepLayerOverBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace ink
