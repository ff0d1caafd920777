// The real program, killed with SIGKILL at random moments right after it reported
// a win: the store must open, the record must parse, and the win must be in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/stroke_file.h"
#include "app/tool_play.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "data/save_data.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/services/data_folder.h"
#include "platform/services/storage.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// With six or more levels to choose from, run % 6 visits each of the first six five times, each
// time with another delay before the kill.
constexpr int kKills = 30;
constexpr int kLevelsPlayed = 6;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kStrokeStart = 3;  // seconds of game time: every level is drawable by then

// Screen points of world points, as the game's camera maps them at the default size.
std::function<Vec2(Vec2)> worldToScreen(const std::string& dataDir) {
    setDataFolder(dataDir);
    DataParam::ResetForNewRun();
    // Shared ownership lets the returned function keep the engine, and with it the scene and
    // camera, alive after this function ends.
    auto engine = std::make_shared<Engine>();
    // launchGame passes no size, so these numbers must equal the program's default. Otherwise the
    // touches would land beside the recorded points.
    engine->screen.width = 540;
    engine->screen.height = 960;
    EXPECT_TRUE(engine->loadSceneNow("GamePlay"));
    engine->frame(static_cast<float>(kFrame));
    return [engine](Vec2 w) {
        Camera* cam = Camera::firstLiveIn(engine->scene());
        return cam ? cam->worldToScreenPoint(w, engine->screen) : w;
    };
}

// The level's recorded solution as touches: a press, a move every frame, a release.
Json inputScript(const std::vector<RecordedStroke>& strokes, const std::function<Vec2(Vec2)>& screen) {
    Json steps = Json::array();
    // One clock runs through all strokes, so the times in the script only grow. A first stroke
    // with a delay of 0.5 is pressed at 3.5.
    double t = kStrokeStart;
    auto at = [&](const char* kind, Vec2 world) {
        Vec2 p = screen(world);
        // Each step is an object such as {"t": 3.5, "down": [270, 480]}, with the kind of touch as
        // the key.
        steps.push_back({{"t", t}, {kind, {p.x, p.y}}});
    };
    for (const RecordedStroke& s : strokes) {
        t += s.delay;
        at("down", s.points.front());
        for (size_t i = 1; i < s.points.size(); ++i) {
            Vec2 a = s.points[i - 1], b = s.points[i];
            double length = std::hypot(b.x - a.x, b.y - a.y);
            // The speed is in world units per second. A segment of length 1 at speed 8 covers
            // 0.133 a frame, and 1 / 0.133 = 7.5 is cut to 7 frames. The minimum of 1 keeps a very
            // short segment from vanishing and the division below from meeting zero.
            int frames = std::max(1, static_cast<int>(length / (s.speed * kFrame)));
            for (int f = 1; f <= frames; ++f) {
                t += kFrame;
                float u = static_cast<float>(f) / static_cast<float>(frames);
                // On the last frame u is 1, so every segment ends on its recorded point and
                // rounding does not add up along the stroke.
                at("move", {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u});
            }
        }
        t += kFrame;
        at("up", s.points.back());
    }
    return steps;
}

SaveData returningPlayerAt(int level) {
    SaveData record;
    // Both counters start at the level about to be played, so a saved win shows as a hightestLevel
    // one higher.
    record.currentLevel = record.hightestLevel = level;
    record.tut1 = record.tut2 = record.tut3 = record.rated = record.showHintHand = true;
    record.session = 3;
    return record;
}

// Reads the journal from the start on each call. A file that does not exist yet counts as no win,
// so polling can begin before the game has created it.
bool journalHasWin(const std::string& journal) {
    std::ifstream in(journal);
    std::string line;
    while (std::getline(in, line))
        if (line.find("_win_level_event") != std::string::npos) return true;
    return false;
}

pid_t launchGame(const std::string& dataDir, const std::string& script) {
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Runs far longer than the test waits: the kill always comes first.
        execl(INKGUARD_BINARY, INKGUARD_BINARY, "--headless", "--scene", "GamePlay", "--seconds", "100000",
              "--data-dir", dataDir.c_str(), "--input", script.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output that
        // the child copied from the test process.
        _exit(127);
    }
    return pid;
}

TEST(CrashSafety, NoReportedWinIsLostWhenTheGameIsKilledRightAfterIt) {
    std::string error;
    ASSERT_TRUE(prepareGame(error)) << error;
    const fs::path root = fs::temp_directory_path() / ("inkguard-crash-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const auto screen = worldToScreen((root / "probe").string());
    // Comes after worldToScreen, because that function resets DataParam.
    DataParam::LoadInfoLevel();
    const int levels = DataParam::createLevel.count();
    ASSERT_GT(levels, 0);

    // The fixed seed gives the same series of delays every time, though the exact moment of each
    // kill still depends on the machine.
    std::mt19937 rng(20261225);
    for (int run = 0; run < kKills; ++run) {
        // The first levels become drawable within kStrokeStart; later ones open with longer intros.
        const int level = run % std::min(levels, kLevelsPlayed);
        SCOPED_TRACE("kill " + std::to_string(run + 1) + ", level " + std::to_string(level + 1));
        const fs::path dir = root / ("run" + std::to_string(run));
        fs::create_directories(dir);
        {
            // The inner block closes this store before the game opens the same file.
            KeyValueStore store((dir / kStoreFile).string());
            ASSERT_TRUE(store.ok()) << store.error();
            ASSERT_TRUE(store.set(DataParam::SAVEDATA, returningPlayerAt(level).toJson()) && store.save());
        }
        // The solution is found by the level's prefab number, which need not equal its place in
        // the list.
        auto strokes = readStrokeFile(std::string(INKGUARD_RESOURCES_DIR) + "/solutions/Level" +
                                          std::to_string(DataParam::createLevel.info[level].prefab) + ".json",
                                      &error);
        ASSERT_TRUE(strokes) << error;
        const std::string script = (dir / "input.json").string();
        std::ofstream(script) << inputScript(*strokes, screen).dump();

        const std::string journal = (dir / "analytics.jsonl").string();
        pid_t pid = launchGame(dir.string(), script);
        ASSERT_GT(pid, 0);
        bool won = false;
        for (auto until = Clock::now() + std::chrono::seconds(20); !won && Clock::now() < until;) {
            won = journalHasWin(journal);
            if (!won) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A random moment after the report: at once, or a few frames on.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        // SIGKILL cannot be caught, so the game gets no chance to save on the way out. The delay
        // before it is between 0 and just under 20 ms.
        kill(pid, SIGKILL);
        int status = 0;
        // Collecting the child before the checks means a failed check leaves no process behind,
        // and that the game is gone before its store is opened.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(won) << "the game never reported the win";
        // A game that ended by itself might have saved on exit, which would prove nothing about a
        // kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";

        KeyValueStore store((dir / kStoreFile).string());
        ASSERT_TRUE(store.ok()) << store.error();
        auto text = store.get(DataParam::SAVEDATA);
        ASSERT_TRUE(text);
        auto record = SaveData::fromJson(*text, &error);
        ASSERT_TRUE(record) << error;
        // The level index starts at 0, so winning index 2 must leave 3 in the record.
        EXPECT_EQ(record->hightestLevel, level + 1) << *text;
    }
    // A failed ASSERT returns earlier and leaves the folders on disk to look at.
    fs::remove_all(root);
}

}  // namespace
}  // namespace ink
