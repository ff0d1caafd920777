/*
 * Drives whole game sessions from step scripts, without a window, and checks what they leave on
 * disk. Each session test makes a RunFolder, runs a script with runScript on the data folder
 * inside it, then reads back the stored player record and the analytics journal. The failure tests
 * check that a step which cannot be done stops the run with code 1, and that a malformed script is
 * refused by parseScript before anything runs.
 */
#include "app/tool_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_paths.h"
#include "data/save_data.h"
#include "platform/services/data_folder.h"
#include "platform/services/storage.h"

namespace ink {
namespace {

// Owns a fresh temporary folder and deletes it with everything inside when it goes out of scope.
// Pass it by reference: a copy would delete the same folder when it is destroyed.
struct RunFolder {
    std::string path;
    RunFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "inkguard-run-test-XXXXXX").string();
        // mkdtemp creates the folder and overwrites the XXXXXX in place, so it needs a writable
        // buffer, and pattern holds the real path afterwards.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    ~RunFolder() {
        std::error_code ec;
        // The overload with an error code reports a failed removal there and does not throw out of
        // the destructor.
        std::filesystem::remove_all(path, ec);
    }
    // Returns the full path, ready to be put into the run options. The stream is closed by the end
    // of its statement, so the file is complete by then.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
};

// Runs one script on the "data" folder below the given one, apart from files made with write. The
// echo is copied out before the code is returned, so it is filled for failed runs too and can be
// shown in messages.
int run(const RunFolder& folder, const std::string& script, std::string& echo, std::string& error) {
    RunOptions o;
    o.script = script;
    o.dataDir = folder.path + "/data";
    o.headless = true;
    std::ostringstream out;
    int code = runScript(o, out, error);
    echo = out.str();
    return code;
}

TEST(ScriptedPlayer, PlaysAFirstSessionFromTheFirstSceneAndLeavesTheRecord) {
    RunFolder folder;
    std::string echo, error;
    const std::string script =
        std::string(INKGUARD_RESOURCES_DIR) + "/../tests/app/scripts/first_session.json";
    ASSERT_EQ(run(folder, script, echo, error), 0) << error << "\n" << echo;
    EXPECT_NE(echo.find("[frame 1] waitScene \"Menu\""), std::string::npos) << echo;
    EXPECT_NE(echo.find("tap \"Cell 0 to 2/Tile1\""), std::string::npos) << echo;

    // Stored when the focus went, as the player left it: two levels won, back on the first.
    setDataFolder(folder.path + "/data");
    auto stored = playerStore().get("savedata");
    ASSERT_TRUE(stored);
    auto record = SaveData::fromJson(*stored);
    ASSERT_TRUE(record) << *stored;
    EXPECT_EQ(record->session, 1);
    EXPECT_EQ(record->hightestLevel, 2);
    // currentLevel counts from 0, so 0 is the first level.
    EXPECT_EQ(record->currentLevel, 0);
    EXPECT_TRUE(record->tut1);
    EXPECT_TRUE(record->tut2);

    std::ifstream journal(folder.path + "/data/analytics.jsonl");
    std::string all((std::istreambuf_iterator<char>(journal)), {});
    EXPECT_NE(all.find("taptoplay"), std::string::npos) << "the menu's play button was reported";
}

// A returning player on level 4 watches a hint video and a skip video to their ends.
TEST(ScriptedPlayer, WatchesAHintVideoAndASkipVideoToTheirEndsAndGetsBoth) {
    RunFolder folder;
    setDataFolder(folder.path + "/data");
    // The record is stored and saved before runScript starts, so the session opens as a returning
    // player's, with the tutorials done.
    SaveData returning;
    returning.tut1 = returning.tut2 = returning.tut3 = returning.rated = true;
    returning.session = 1;
    // Counted from 0, so 3 is level 4, which the journal writes as level_004. After the skip the
    // record must hold 4, the fifth level.
    returning.currentLevel = returning.hightestLevel = 3;
    playerStore().set("savedata", returning.toJson());
    playerStore().save();
    RunOptions o;
    o.script = std::string(INKGUARD_RESOURCES_DIR) + "/../tests/app/scripts/watch_videos.json";
    o.dataDir = folder.path + "/data";
    // Sets short times, so that the script does not have to sit through long videos.
    o.settingsFile = folder.write("ads.json", R"({"AdKit.loadSeconds": 0.2, "AdKit.videoSeconds": 2})");
    o.headless = true;
    std::ostringstream out;
    std::string error;
    ASSERT_EQ(runScript(o, out, error), 0) << error << "\n" << out.str();

    std::ifstream journal(folder.path + "/data/analytics.jsonl");
    std::string all((std::istreambuf_iterator<char>(journal)), {});
    EXPECT_NE(all.find("hint_level_004"), std::string::npos) << "the hint was granted after its video";
    EXPECT_NE(all.find("skip_level_004"), std::string::npos) << "the skip was granted after its video";
    EXPECT_NE(all.find("video_showed_hint"), std::string::npos);
    setDataFolder(folder.path + "/data");
    auto record = SaveData::fromJson(playerStore().get("savedata").value_or(""));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->currentLevel, 4) << "the skip moved the player on";
}

TEST(ScriptedPlayer, AStepThatCannotBeDoneStopsTheRunAndSaysWhy) {
    struct Case {
        const char* name;
        const char* script;
        const char* why;
    };
    // Steps are counted from 1; in the first case the wait succeeds and the tap is step 2.
    // Messages give whole seconds, so the timeout of 0.5 is reported as 0 s.
    const Case cases[] = {
        {"no such control", R"([{"waitScene": "Menu"}, {"tap": "Nowhere"}])",
         "step 2 (tap \"Nowhere\") at frame"},
        {"a wait that times out", R"([{"waitState": "PLAY", "timeout": 0.5}])",
         "the attempt was not in PLAY within 0 s (no gameplay scene)"},
        {"an ad that never comes", R"([{"closeAd": true, "timeout": 1}])",
         "no full-screen ad came within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one run's record from changing where the next one
        // starts.
        RunFolder folder;
        std::string echo, error;
        EXPECT_EQ(run(folder, folder.write("s.json", c.script), echo, error), 1);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(ScriptFile, BadStepsSayWhereAndWhat) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each text is valid JSON and breaks one rule of the script format: the outer list, exactly
    // one action in a step, the members an action allows, or the type and range of its value. The
    // expected texts are fragments, so most leave out the file name.
    const Case cases[] = {
        {R"({"wait": 1})", "s.json: expected a list of steps, found"},
        {R"([{"wait": 1}, {}])", "s.json: step 2: no action; one of wait, waitScene"},
        {R"([{"wait": 1, "tap": "Play"}])", "step 1: two actions, \"wait\" and \"tap\""},
        {R"([{"wait": -1}])", "step 1: \"wait\" must be seconds from 0 to 3600"},
        {R"([{"tap": "Play", "speed": 3}])", "step 1: unknown member \"speed\" for \"tap\""},
        {R"([{"waitState": "WON"}])", "\"waitState\" must be BEGIN, PLAY or RESULT"},
        {R"([{"stroke": [[0, 0], [1]]}])", "step 1: point 2: expected [x, y]"},
        {R"([{"key": "nokey"}])", "\"key\" must be a key name"},
        {R"([{"online": "no"}])", "\"online\" must be true or false"},
        {R"([{"closeAd": 1}])", "\"closeAd\" takes true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto doc = parseJson(c.text, "s.json");
        // Stops here if the text is not JSON, because doc is dereferenced on the next line.
        ASSERT_TRUE(doc);
        EXPECT_FALSE(parseScript(*doc, "s.json", &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace ink
