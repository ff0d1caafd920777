// Soak of level loads in one process. LevelLoadSoak loads the gameplay scene again and
// again (the level start, its remote configuration fetch against a local server, a loss)
// and prints the threads, mapped memory and resident memory of the process before the
// first attempt and after the last; none of them may grow with the number of attempts.
// LevelLoadWithSlowKit times a level load, scene to drawable frame, while the kit's
// dependency check takes 2 s to answer: it must cost what a load costs without one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "analytics/event_controller.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "game/game_controller.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backends.h"
#include "platform/core/engine.h"
#include "platform/services/data_folder.h"
#include "platform/services/settings.h"
#include "support/local_http_server.h"
#include "support/process_stats.h"

namespace ink {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kWarmUpAttempts = 200;

struct SoakRun {
    std::string dir;
    SoakRun() {
        std::string error;
        bootGameTypes(INKGUARD_RESOURCES_DIR, &error);
        std::string pattern = (std::filesystem::temp_directory_path() / "inkguard-soak-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
        setDataFolder(dir);
        useAudioBackend<SilentAudioBackend>();
        DataParam::ResetForNewRun();
        DataParam::LoadInfoLevel();
    }
    ~SoakRun() {
        Settings::clear();
        EventController::ForgetKitCheck();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// One attempt: the scene, frames until the level is drawable, a loss.
bool attempt(Engine& engine, int level) {
    if (!engine.loadSceneNow("GamePlay")) return false;
    if (Datacontroller::instance) Datacontroller::instance->saveData.currentLevel = level;
    for (int i = 0; i < 600; ++i) {
        engine.frame(kFrame);
        GameController* game = GameController::instance;
        if (game && game->state == GameController::STATE::PLAY) {
            game->LoseFunc(false);
            engine.frame(kFrame);
            return true;
        }
    }
    return false;
}

struct Figures {
    int threads = process_stats::threads();
    int areas = process_stats::mappedAreas();
    long mappedKb = process_stats::mappedKb();
    long residentKb = process_stats::residentKb();
    void print(const char* when, long attempts) const {
        std::printf("%-6s %6ld attempts: %3d threads, %5d mapped areas, %8ld kB mapped, %7ld kB resident\n",
                    when, attempts, threads, areas, mappedKb, residentKb);
    }
};

void LevelLoadSoak(benchmark::State& state) {
    SoakRun run;
    LocalHttpServer config("/config", R"({"time_delay_show_ads": "25", "warning_internet_runtime": "0"})");
    Settings::set(EventController::kRemoteConfigUrlSetting, config.url() + "?key=soak");
    EventController::StartKitBeforeFirstLevel(5);
    Engine engine;
    const int levels = DataParam::createLevel.count();
    // The run's one-off start-up (workers, caches, the level list) and the local server's
    // thread pool, each of whose threads takes its own malloc arena when first used.
    for (int i = 0; i < kWarmUpAttempts; ++i) attempt(engine, i % levels);
    const Figures start;
    long attempts = 0, failed = 0;
    for (auto _ : state) {
        if (!attempt(engine, static_cast<int>(attempts % levels))) ++failed;
        ++attempts;
    }
    const Figures end;
    start.print("start", 0);
    end.print("end", attempts);
    state.counters["threads_grown"] = end.threads - start.threads;
    state.counters["mapped_areas_grown"] = end.areas - start.areas;
    state.counters["mapped_MB_grown"] = (end.mappedKb - start.mappedKb) / 1024.0;
    state.counters["resident_MB_grown"] = (end.residentKb - start.residentKb) / 1024.0;
    state.counters["failed_attempts"] = static_cast<double>(failed);
}
BENCHMARK(LevelLoadSoak)->Iterations(10000)->Unit(benchmark::kMillisecond);

void LevelLoadWithSlowKit(benchmark::State& state) {
    SoakRun run;
    if (state.range(0)) Settings::set(EventController::kDependencyDelaySetting, 2.0f);
    EventController::ForgetKitCheck();
    EventController::StartKit();
    Engine engine;
    for (auto _ : state) attempt(engine, 1);
    state.SetLabel(state.range(0) ? "kit answers after 2 s" : "kit answers at once");
}
BENCHMARK(LevelLoadWithSlowKit)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ink
