/*
 * Checks the reader for stroke files and the tool that plays a level from them, at two depths.
 * Some tests start the built binary through runTool and judge its exit code, standard output and
 * standard error. Others call playLevel in this process and inspect the PlayOutcome it fills,
 * including the events and the bodies made from the strokes. Exit code 0 means an attempt played
 * to a result, won or lost, 1 an attempt that was left midway, and 2 input refused. The tests keep
 * their scratch files under the temporary directory in names that carry the process id, so
 * parallel test processes do not collide.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/tool_play.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "platform/core/engine.h"
#include "platform/services/storage.h"

namespace ink {
namespace {

// Takes the text through both stages, parseJson and then parseStrokes. Text that is not JSON fails
// the EXPECT and returns nullopt without touching error, so the cases below must be well-formed
// JSON that is wrong only as a list of strokes.
std::optional<std::vector<RecordedStroke>> parse(const std::string& text, std::string* error) {
    auto doc = parseJson(text, "s.json");
    EXPECT_TRUE(doc) << text;
    return doc ? parseStrokes(*doc, "s.json", error) : std::nullopt;
}

// One file may mix the two forms: a bare list of points, and an object whose "delay" and "speed"
// are optional. The first stroke leaves both out and so shows the defaults. The numbers used have
// exact binary forms, so plain equality is enough.
TEST(StrokeFile, ReadsBothFormsWithTheirDefaults) {
    std::string error;
    auto strokes = parse(R"([[[0, 0], [1, 2.5]], {"points": [[3, 4]], "delay": 0.5, "speed": 12}])", &error);
    ASSERT_TRUE(strokes) << error;
    ASSERT_EQ(strokes->size(), 2u);
    EXPECT_EQ((*strokes)[0].points, (std::vector<Vec2>{{0, 0}, {1, 2.5f}}));
    EXPECT_EQ((*strokes)[0].delay, 0);
    EXPECT_EQ((*strokes)[0].speed, RecordedStroke::kDefaultSpeed);
    EXPECT_EQ((*strokes)[1].points, (std::vector<Vec2>{{3, 4}}));  // one point: a tap
    EXPECT_EQ((*strokes)[1].delay, 0.5);
    EXPECT_EQ((*strokes)[1].speed, 12);
}

TEST(StrokeFile, BadFilesSayWhereAndWhat) {
    struct Case {
        // A std::string because the first case is built at run time, while the others are
        // literals.
        std::string text;
        const char* message;  // expected in the error, after the file name
    };
    // The opening "[[" starts the file's list and one stroke. The loop adds 10000 points and the
    // last [1, 1] makes 10001, the smallest count over the limit; its "]]]" closes point, stroke
    // and list.
    std::string manyPoints = "[[";
    for (int i = 0; i < 10000; ++i) manyPoints += "[0, 0], ";
    manyPoints += "[1, 1]]]";
    // Strokes and points are counted from 1 in the messages. Length is summed along the path: out
    // to 900 and back gives 1800, though the stroke ends where it began. The value 3e38 still fits
    // in a float, so that case meets the range check and not the one for finite numbers.
    const Case cases[] = {
        {manyPoints, "s.json: stroke 1: 10001 points, over the limit of 10000 per stroke"},
        {R"([[[0, 0]], [[0, 0], [900, 0], [0, 0]]])",
         "s.json: stroke 2: 1800 world units long, over the limit of 1000 per stroke"},
        {R"({"points": []})", "s.json: expected a list of strokes, found an object"},
        {R"([])", "s.json: the list of strokes is empty"},
        {R"([[[0, 0]], 7])", "s.json: stroke 2: expected a list of points or an object"},
        {R"([[]])", "s.json: stroke 1: expected a non-empty list of [x, y] points"},
        {R"([[[0, 0], [1]]])",
         "s.json: stroke 1, point 2: expected [x, y] with two finite numbers, found [1]"},
        {R"([[[0, 0], [1, 2, 3]]])", "stroke 1, point 2: expected [x, y]"},
        {R"([[[0, "1"]]])", "stroke 1, point 1: expected [x, y]"},
        {R"([[[0, 0], [3e38, 0]]])",
         "stroke 1, point 2: x and y must lie within 1e+06 world units of the centre"},
        {R"([{"delay": 1}])", "s.json: stroke 1: missing \"points\""},
        {R"([{"points": [[0, 0]], "sped": 3}])", "stroke 1: unknown member \"sped\" (points, delay, speed)"},
        {R"([{"points": [[0, 0]], "delay": -1}])",
         "stroke 1: \"delay\" must be a number of seconds from 0 to 600"},
        {R"([{"points": [[0, 0]], "delay": 1e9}])",
         "stroke 1: \"delay\" must be a number of seconds from 0 to 600"},
        {R"([{"points": [[0, 0]], "speed": 0}])",
         "stroke 1: \"speed\" must be a number of world units per second from 0.1"},
        {R"([{"points": [[0, 0]], "speed": "fast"}])", "stroke 1: \"speed\" must be a number of world units"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Only the first 80 characters are shown on failure, or the case with 10001 points would
        // flood the log.
        EXPECT_FALSE(parse(c.text, &error)) << c.text.substr(0, 80);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text.substr(0, 80) << "\n  gave: " << error;
    }
}

// What one run of the binary left behind. The code stays -1 unless the process exited normally, so
// it cannot be mistaken for the 0 or 2 that the tests expect.
struct ToolRun {
    int code = -1;
    std::string out, err;
};

// Runs the binary to its end and collects what it printed. The scratch folder has the same name
// for each call in this process and is removed at the end, so calls must follow one another and
// not overlap.
ToolRun runTool(const std::string& args) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("inkguard-play-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    // The shell splits args into words and sends the two output streams to separate files.
    // std::system returns once the command has finished, so both files are complete when they are
    // read below.
    int status = std::system((std::string(INKGUARD_BINARY) + " " + args + " >" + out + " 2>" + err).c_str());
    ToolRun r;
    // WEXITSTATUS has a meaning only when WIFEXITED holds, hence the test before it.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Reads a whole file at once; one that cannot be opened gives an empty string.
    auto slurp = [](const std::string& p) {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    r.out = slurp(out);
    r.err = slurp(err);
    std::filesystem::remove_all(dir);
    return r;
}

// Each case pairs a command line with a piece of the message that must appear on standard error.
// The two stroke files let a case fail for one reason at a time: fine.json is valid, so its cases
// can fail only on the other arguments.
TEST(PlayTool, BadArgumentsAndStrokeFilesExitWithTwo) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("inkguard-play-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string broken = (dir / "broken.json").string();
    // Two closing brackets are missing, so this is not JSON at all. The unnamed stream is
    // destroyed at the end of the statement, which flushes and closes the file before the tool
    // opens it.
    std::ofstream(broken) << "[[[0, 0], [1, 1]";
    const std::string fine = (dir / "fine.json").string();
    std::ofstream(fine) << "[[[0, 0], [1, 1]]]";
    struct Case {
        std::string args, message;
    };
    // Levels are counted from 1, so 0 and 100000 test both sides of the catalogue.
    const Case cases[] = {
        {"play --stroke " + fine, "--level"},
        {"play --level 1", "--stroke"},
        {"play --level 1 --stroke " + (dir / "none.json").string(), "none.json"},
        {"play --level 1 --stroke " + broken, "broken.json"},
        {"play --level 0 --stroke " + fine, "level 0 is not in the catalogue"},
        {"play --level 100000 --stroke " + fine, "level 100000 is not in the catalogue"},
        {"play --level 1 --stroke " + fine + " --data-dir " + (dir / "no-folder").string(),
         "is not a folder"},
        {"play --level 1 --stroke " + fine + " --screenshot " + (dir / "no-folder" / "x.png").string(),
         "does not exist"},
    };
    for (const Case& c : cases) {
        ToolRun r = runTool(c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n  said: " << r.err;
        // A refused run keeps standard output empty, so a program reading it gets no half-made
        // result line.
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // Two cases name this folder, one as the data folder and one as the picture's parent, and this
    // single check after the loop covers both.
    EXPECT_FALSE(std::filesystem::exists(dir / "no-folder")) << "a bad folder is not made";
    std::filesystem::remove_all(dir);
}

// Plays the shipped solution of level 1 through the binary. The solution must win, since the line
// is expected to say "win".
TEST(PlayTool, PrintsOneJsonLineAndThePicture) {
    const auto png =
        std::filesystem::temp_directory_path() / ("inkguard-play-" + std::to_string(getpid()) + ".png");
    ToolRun r = runTool("play --level 1 --stroke " + std::string(INKGUARD_RESOURCES_DIR) +
                        "/solutions/Level1.json --screenshot " + png.string());
    ASSERT_EQ(r.code, 0) << r.err;
    // Exactly one newline lets a caller read the output line by line, one JSON document for each
    // run.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    auto line = parseJson(r.out, "stdout");
    ASSERT_TRUE(line) << r.out;
    EXPECT_EQ((*line)["level"], 1);
    EXPECT_EQ((*line)["result"], "win");
    // The size bound rejects an empty or barely started picture. file_size throws if there is no
    // file, which also fails the test.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    std::filesystem::remove(png);
}

// The run reports the start of the level it plays, as the first level of a run.
TEST(PlayTool, ReportsTheStartOfTheLevelItPlays) {
    ToolRun r =
        runTool("play --level 5 --stroke " + std::string(INKGUARD_RESOURCES_DIR) + "/solutions/Level5.json");
    ASSERT_EQ(r.code, 0) << r.err;
    auto line = parseJson(r.out, "stdout");
    ASSERT_TRUE(line) << r.out;
    const Json& events = (*line)["events"];
    // The size is asserted first because events[0] and events[1] are read directly below.
    ASSERT_TRUE(events.is_array() && events.size() >= 2) << r.out;
    // The full event name is taken from the output and only its start and end are checked, so the
    // part between "ver" and "_play_level_event" can change without breaking the test.
    const std::string version = (*line)["events"][0]["event"].get<std::string>();
    EXPECT_TRUE(version.starts_with("ver") && version.ends_with("_play_level_event")) << r.out;
    // The level number is padded to three digits, so level 5 appears as play_level_005. The order
    // is fixed too: this event comes first and the ab_ event second.
    EXPECT_EQ(events[0], Json::parse(R"({"kit": "analytics", "event": ")" + version +
                                     R"(", "params": {"play_level_para": "play_level_005"}})"));
    EXPECT_EQ(events[1], Json::parse(R"({"kit": "analytics", "event": "ab_play_level_005", "params": {}})"));
}

// The given record is where the run starts, and the run never writes it, not even
// where loading sets an unreadable record aside.
TEST(PlayTool, LeavesTheGivenDataFolderAsItWas) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("inkguard-play-record-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The inner block ends the store's life before the first snapshot is taken, so the test's
        // own store is no longer in use when the files are compared.
        KeyValueStore store((dir / "inkguard.sqlite").string());
        ASSERT_TRUE(store.ok()) << store.error();
        // This text is not JSON, so loading takes the path for an unreadable record, the one most
        // likely to write something back.
        store.set(DataParam::SAVEDATA, "{not a record");
        ASSERT_TRUE(store.save());
    }
    // Maps each path under the folder to its bytes. Comparing two such maps shows a file that was
    // added, removed or changed.
    auto files = [&dir] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            std::ifstream f(e.path(), std::ios::binary);
            out[e.path().string()] = std::string(std::istreambuf_iterator<char>(f), {});
        }
        return out;
    };
    const auto before = files();

    auto solution = readStrokeFile(std::string(INKGUARD_RESOURCES_DIR) + "/solutions/Level1.json", nullptr);
    ASSERT_TRUE(solution);
    PlayOptions o;
    o.strokes = *solution;
    o.dataDir = dir.string();
    PlayOutcome out;
    std::string error;
    ASSERT_EQ(playLevel(o, out, error), 0) << error;
    EXPECT_TRUE(out.win);
    // Compared after a won run, when there was progress that could have been stored.
    EXPECT_EQ(files(), before);
    fs::remove_all(dir);
}

// Whole attempts at shipped levels through the real touch path.
TEST(PlayTool, PlaysLevelsToTheirResult) {
    auto solution = readStrokeFile(std::string(INKGUARD_RESOURCES_DIR) + "/solutions/Level1.json", nullptr);
    ASSERT_TRUE(solution);
    // One point makes a tap and two a line. The last stroke also sets delay 0 and speed 8, so its
    // 4 units from x = -1.5 to x = 2.5 take half a second.
    const RecordedStroke onLeftProtector{{{-1.5f, -2.4f}, {-0.6f, -2.4f}}};
    const RecordedStroke tap{{{0, 0}}};
    const RecordedStroke outOfTheWay{{{2.0f, 4.5f}, {2.6f, 4.5f}}};
    const RecordedStroke throughTheRock{{{-1.5f, 3.2f}, {2.5f, 3.2f}}, 0, 8};
    struct Case {
        const char* what;
        int level;
        std::vector<RecordedStroke> strokes;
        bool win, killedByDraw;
        // How many strokes are reported in the outcome as bodies. A tap is played but makes none,
        // so its count is 0.
        size_t keptStrokes;
    };
    // The two level 3 cases lose in different ways, which killedByDraw tells apart: the first
    // drops the stroke itself on a protector, the second draws aside and lets the rocks do it.
    const Case cases[] = {
        {"level 1 solution", 1, *solution, true, false, 1},
        {"level 1 tap: discarded, yet it starts the level", 1, {tap}, false, false, 0},
        {"level 3 stroke dropped on a protector", 3, {onLeftProtector}, false, true, 1},
        {"level 3 rocks fall on the protectors", 3, {outOfTheWay}, false, false, 1},
        {"level 1 swipe through the waiting rock: it is not swept off the screen",
         1,
         {throughTheRock},
         false,
         false,
         1},
    };
    for (const Case& c : cases) {
        PlayOptions o;
        o.level = c.level;
        o.strokes = c.strokes;
        PlayOutcome out;
        std::string error;
        // A lost attempt still returns 0, because the code says whether the run reached a result
        // and not which one.
        ASSERT_EQ(playLevel(o, out, error), 0) << c.what << ": " << error;
        EXPECT_EQ(out.level, c.level) << c.what;
        EXPECT_EQ(out.win, c.win) << c.what;
        EXPECT_EQ(out.killedByDraw, c.killedByDraw) << c.what;
        ASSERT_EQ(out.strokes.size(), c.keptStrokes) << c.what;
        for (const auto& s : out.strokes) {
            EXPECT_GT(s.points, 2) << c.what;
            EXPECT_GT(s.mass, 0) << c.what;
        }
        if (c.win) {
            // Accepts 2.979 to 3.021 seconds of physics time. Lost attempts are left out, as they
            // have no fixed length.
            EXPECT_NEAR(out.physicsTime, 3.0, 0.021) << c.what << ": the level's three-second countdown";
        }
        // Searched for inside the event name, which may carry a prefix, as the play event does
        // with "ver".
        const std::string resultEvent = c.win ? "win_level_event" : "lose_level_event";
        bool sent = false;
        for (const auto& e : out.events) sent = sent || e.event.find(resultEvent) != std::string::npos;
        EXPECT_TRUE(sent) << c.what << ": " << outcomeJson(out).dump();
        const Json line = outcomeJson(out);
        for (const char* key : {"level", "result", "physicsTime", "killedByDraw", "mass", "points", "events"})
            EXPECT_TRUE(line.contains(key)) << key;
        EXPECT_EQ(line["result"], c.win ? "win" : "lose");
    }
}

// A stroke that presses a button leaving the attempt ends the run with a reason.
TEST(PlayTool, AStrokeThatLeavesTheAttemptIsReported) {
    const RecordedStroke onLevelSelect{{{-1.677f, 5.387f}}};
    PlayOptions o;
    o.level = 1;
    // The same tap is given twice, yet the error must name stroke 1: the run stops at the first
    // one and does not go on to the second.
    o.strokes = {onLevelSelect, onLevelSelect};
    PlayOutcome out;
    std::string error;
    EXPECT_EQ(playLevel(o, out, error), 1);
    EXPECT_NE(error.find("stroke 1 pressed a button that left the attempt"), std::string::npos) << error;
}

// Strokes that would keep a run going for longer than a run may take are refused
// before it starts, saying so.
TEST(PlayTool, ARunHasALimitOfGameTime) {
    // Each stroke takes 400 + 4 / 0.1 = 440 s, and two take 880 s. One alone would stay under 600
    // s, so it is the sum over the run that gets refused.
    RecordedStroke slow{{{-2, 3}, {2, 3}}, 400, 0.1};  // 400 s of waiting, 40 s of drawing
    PlayOptions o;
    o.level = 1;
    o.strokes = {slow, slow};
    PlayOutcome out;
    std::string error;
    EXPECT_EQ(playLevel(o, out, error), 2);
    EXPECT_NE(
        error.find("level 1: the strokes take 880 s of game time to draw, over the limit of 600 s a run"),
        std::string::npos)
        << error;
}

// Each run's data folder goes when the run ends, also after an error, and later
// runs in the same process do not bring an earlier one back.
TEST(PlayTool, LeavesNoDataFolderBehind) {
    namespace fs = std::filesystem;
    // Worked out before TMPDIR is changed, because temp_directory_path reads that variable.
    const fs::path tmp = fs::temp_directory_path() / ("inkguard-tmp-" + std::to_string(getpid()));
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards oldTmp
    // serves only to tell whether the variable was set.
    const std::string restore = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    auto solution = readStrokeFile(std::string(INKGUARD_RESOURCES_DIR) + "/solutions/Level1.json", nullptr);
    ASSERT_TRUE(solution);
    // Level 99 is refused with code 2, and the second run of level 1 shows that a run after an
    // error cleans up as well.
    for (int level : {1, 99, 1}) {
        PlayOptions o;
        o.level = level;
        o.strokes = *solution;
        PlayOutcome out;
        std::string error;
        EXPECT_EQ(playLevel(o, out, error), level == 1 ? 0 : 2) << error;
        // The message after << is evaluated only on failure, that is, when the folder has an
        // entry, so the iterator there has something to point at.
        EXPECT_TRUE(fs::is_empty(tmp))
            << "after a run on level " << level << ": " << fs::directory_iterator(tmp)->path();
    }
    // A variable that was unset is unset again and not left as an empty string, which is a
    // different state for later readers.
    if (oldTmp)
        setenv("TMPDIR", restore.c_str(), 1);
    else
        unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

// Every shipped solution drawn as an ordinary quick stroke still wins; drawn as a
// flick it still makes one body from its first point to its last.
TEST(PlayTool, ShippedSolutionsHoldUpWhenDrawnQuickly) {
    std::string error;
    ASSERT_TRUE(prepareGame(error)) << error;
    std::vector<int> prefabs;
    {
        // The engine is needed only to load the level list. The prefab numbers are copied out, and
        // the block destroys the engine before playLevel is called.
        Engine probe;
        DataParam::ResetForNewRun();
        DataParam::LoadInfoLevel();
        for (const auto& entry : DataParam::createLevel.info) prefabs.push_back(entry.prefab);
    }
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(prefabs.empty());
    constexpr float kReach = 0.15f;  // about the line's width
    for (size_t n = 0; n < prefabs.size(); ++n) {
        // Solution files are named by prefab number, while o.level is the place in the list
        // counted from 1; the two need not agree.
        const std::string file =
            std::string(INKGUARD_RESOURCES_DIR) + "/solutions/Level" + std::to_string(prefabs[n]) + ".json";
        auto solution = readStrokeFile(file, &error);
        ASSERT_TRUE(solution) << error;
        // At 40 units a second the solution must win. At 130 only the shape of the result is
        // checked.
        for (double speed : {40.0, 130.0}) {
            SCOPED_TRACE("level " + std::to_string(n + 1) + " at " + std::to_string(int(speed)) + " units/s");
            PlayOptions o;
            o.level = static_cast<int>(n) + 1;
            o.strokes = *solution;
            // Replaces the speed from the file but keeps its points and delays.
            for (auto& s : o.strokes) s.speed = speed;
            PlayOutcome out;
            ASSERT_EQ(playLevel(o, out, error), 0) << error;
            if (speed == 40.0) {
                EXPECT_TRUE(out.win);
            }
            // Must hold before the loop, which pairs body i with stroke i by index.
            ASSERT_EQ(out.strokes.size(), solution->size()) << "one body a stroke";
            for (size_t i = 0; i < out.strokes.size(); ++i) {
                EXPECT_LT(distance(out.strokes[i].first, (*solution)[i].points.front()), kReach);
                EXPECT_LT(distance(out.strokes[i].last, (*solution)[i].points.back()), kReach);
            }
        }
    }
}

}  // namespace
}  // namespace ink
