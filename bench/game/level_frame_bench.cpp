// Whole frames of a real level: the busiest shipped one, Level 39 (two ink
// mites over two fans: the most objects and characters), played with its
// solution stroke until the stroke has become a body and everything moves, then
// timed frame by frame: logic, physics, animation and rendering into a 540 x 960
// software target. The empty scene's frame, timed the same way, is the yardstick.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/tool_play.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"

namespace ink {
namespace {

constexpr int kBusiestLevel = 39;
constexpr int kWidth = 540, kHeight = 960;
constexpr float kFrameTime = 1.0f / 60;
// Frames timed per run: two seconds of play, well inside the countdown that follows the stroke.
constexpr int kTimedFrames = 120;

struct ScratchDataFolder {
    std::string path;
    ScratchDataFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "inkguard-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
        setDataFolder(path);
    }
    ~ScratchDataFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// The level with its solution drawn and lifted, running.
struct LiveLevel {
    // False with the reason in `error`.
    bool start(std::string& error) {
        Device::setServiceMode(ServiceMode::Recorded);
        if (!prepareGame(error)) return false;
        engine = std::make_unique<Engine>();
        engine->screen = {kWidth, kHeight, 160};
        DataParam::ResetForNewRun();
        DataParam::LoadInfoLevel();
        if (!engine->loadSceneNow("GamePlay") || !Datacontroller::instance)
            return error = "no gameplay scene", false;
        SaveData& save = Datacontroller::instance->saveData;
        save.currentLevel = kBusiestLevel - 1;
        save.tut1 = save.tut2 = save.tut3 = save.rated = save.showHintHand = true;
        auto strokes = readStrokeFile(
            INKGUARD_RESOURCES_DIR "/solutions/Level" + std::to_string(kBusiestLevel) + ".json", &error);
        if (!strokes) return false;
        for (int i = 0; i < 600 && !playing(); ++i) engine->frame(kFrameTime);
        if (!playing()) return error = "the level never became drawable", false;
        // Drawn from here on, as on screen: the level's first frame makes its meshes and texts.
        for (const RecordedStroke& s : *strokes) {
            push(InputEvent::Kind::PointerDown, s.points.front());
            for (Vec2 p : s.points) push(InputEvent::Kind::PointerMove, p);
            push(InputEvent::Kind::PointerUp, s.points.back());
        }
        screen.frame(*engine);  // the body takes its first step
        return true;
    }

    bool playing() const {
        return GameController::instance && GameController::instance->state == GameController::STATE::PLAY;
    }
    // One event per frame, as a finger moving at screen rate.
    void push(InputEvent::Kind kind, Vec2 world) {
        Camera* cam = Camera::firstLiveIn(engine->scene());
        engine->input.push({kind, cam ? cam->worldToScreenPoint(world, engine->screen) : world});
        screen.frame(*engine);
    }

    ScratchDataFolder data;
    std::unique_ptr<Engine> engine;
    struct Screen {
        OffscreenTarget target{kWidth, kHeight};
        DrawList list;
        // A whole frame: logic, physics, animation and drawing.
        void frame(Engine& engine) {
            engine.frame(kFrameTime);
            Color clear = buildFrame(engine.scene(), target.screen(), list);
            target.render(list, clear);
        }
    } screen;
};

// The level running, or the benchmark skipped with the reason.
bool started(LiveLevel& level, benchmark::State& state) {
    std::string error;
    if (level.start(error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

void timeFrames(benchmark::State& state, Engine& engine, LiveLevel::Screen& screen) {
    for (auto _ : state) screen.frame(engine);
    state.counters["vertices"] = static_cast<double>(screen.list.vertexCount());
}

void BM_EmptySceneFullFrame(benchmark::State& state) {
    std::string error;
    if (!prepareGame(error)) return state.SkipWithError(error.c_str());
    Engine engine;
    engine.screen = {kWidth, kHeight, 160};
    if (!engine.loadSceneNow("Empty")) return state.SkipWithError("no empty scene");
    LiveLevel::Screen screen;
    screen.frame(engine);  // its first frame, as the level's is, before the timing
    timeFrames(state, engine, screen);
}
BENCHMARK(BM_EmptySceneFullFrame)->Unit(benchmark::kMillisecond)->Iterations(kTimedFrames);

void BM_BusiestLevelFullFrame(benchmark::State& state) {
    LiveLevel level;
    if (!started(level, state)) return;
    timeFrames(state, *level.engine, level.screen);
    state.SetLabel("Level " + std::to_string(kBusiestLevel) + " with its solution");
}
BENCHMARK(BM_BusiestLevelFullFrame)->Unit(benchmark::kMillisecond)->Iterations(kTimedFrames);

// The engine's part of the same level's frame alone: logic, physics and animation.
void BM_BusiestLevelEngineFrame(benchmark::State& state) {
    LiveLevel level;
    if (!started(level, state)) return;
    for (auto _ : state) level.engine->frame(kFrameTime);
    state.SetLabel("Level " + std::to_string(kBusiestLevel) + " with its solution");
}
BENCHMARK(BM_BusiestLevelEngineFrame)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames);

// The main thread's part of the live frame: the engine frame and filling the draw
// list, as the scene moves on (the countdown ring is cut anew, the disc pulses).
void BM_BusiestLevelEngineFrameAndDrawList(benchmark::State& state) {
    LiveLevel level;
    if (!started(level, state)) return;
    for (auto _ : state) {
        level.engine->frame(kFrameTime);
        buildFrame(level.engine->scene(), level.screen.target.screen(), level.screen.list);
    }
}
BENCHMARK(BM_BusiestLevelEngineFrameAndDrawList)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames);

// The CPU half of the same level's frame, once it has settled: filling the draw list.
void BM_BusiestLevelBuildFrame(benchmark::State& state) {
    LiveLevel level;
    if (!started(level, state)) return;
    for (int i = 0; i < kTimedFrames; ++i) level.engine->frame(kFrameTime);
    DrawList list;
    for (auto _ : state) buildFrame(level.engine->scene(), level.engine->screen, list);
    state.counters["pieces"] = static_cast<double>(list.items().size());
}
BENCHMARK(BM_BusiestLevelBuildFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
