// Skeleton cost per frame: advancing, posing and drawing a level's worth of
// protectors into a draw list (no rasterising), and the state advance alone,
// which is all that skeletons off screen pay.
#include <benchmark/benchmark.h>

#include "platform/animation/animation_components.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/render/smooth_mesh.h"

namespace ink {
namespace {

struct Crowd {
    explicit Crowd(int count) {
        registerAnimationComponents();
        const char* animations[] = {"idle", "move", "win", "lose"};
        for (int i = 0; i < count; ++i) {
            GameObject* o = engine.scene().createObject("Protect");
            o->setActive(false);
            auto* sa = o->addComponent<SkeletonAnimation>();
            sa->skeleton = "Skeletons/Inkling";
            sa->animation = animations[i % 4];
            o->setLocalPosition({static_cast<float>(i % 6) - 2.5f, static_cast<float>(i / 6) - 3.0f});
            o->setActive(true);
            skeletons.push_back(sa);
        }
        view.worldToPixels = Affine::fromTRS({270, 480, 0}, {}, {75, -75, 1});
    }
    Engine engine;
    std::vector<SkeletonAnimation*> skeletons;
    RenderView view;
};

// As a frame draws them: slots go into the list as pieces of their art's meshes,
// and each is placed in pixels as a backend does with whatever moves.
void BM_AdvancePoseAndDrawInklings(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    DrawList list;
    std::vector<DrawVertex> placed;
    for (auto _ : state) {
        list.clear();
        list.deferKeptMeshes(true);
        for (auto* sa : crowd.skeletons) {
            sa->state().update(1.0f / 60);
            sa->draw(list, crowd.view);
        }
        for (const DrawItem& item : list.items())
            benchmark::DoNotOptimize(pieceVertices(item, placed).data());
    }
    state.counters["vertices"] = static_cast<double>(list.vertexCount());
}
BENCHMARK(BM_AdvancePoseAndDrawInklings)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

void BM_AdvanceOnly(benchmark::State& state) {
    Crowd crowd(12);
    for (auto _ : state)
        for (auto* sa : crowd.skeletons) sa->state().update(1.0f / 60);
}
BENCHMARK(BM_AdvanceOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
