// Start-up cost of the synthesised sounds: one music track, and every clip as the app preloads them.
#include <benchmark/benchmark.h>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace ink {
namespace {

void BM_RenderGameplayMusic(benchmark::State& state) {
    Engine engine;
    const ClipRecipe* recipe = audioClips().recipe("Audio/music_gameplay");
    if (!recipe) return state.SkipWithError("no gameplay music");
    for (auto _ : state) benchmark::DoNotOptimize(recipe->render("music_gameplay"));
    state.counters["seconds_of_audio"] = recipe->seconds();
}
BENCHMARK(BM_RenderGameplayMusic)->Unit(benchmark::kMillisecond);

void BM_PreloadAllClips(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        audioClips().preloadAll();
        audioClips().clear();  // waits for the renders under way
    }
}
BENCHMARK(BM_PreloadAllClips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ink
