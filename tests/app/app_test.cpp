/*
 * Runs the built program through a shell and judges it from outside: by its exit status, by what
 * it prints and by the files it leaves behind. The fixture gives each test a temporary folder,
 * which serves as the data folder and holds settings, captured output and pictures. run() covers
 * the plain headless launch, while tests that need the output, a signal or a changed environment
 * build their own command line. The expected statuses are 0 for a clean end, 1 for a start that
 * cannot go on and 2 for a named settings file that cannot be used.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "platform/services/storage.h"

namespace {

// The program's shared options, run as a player would run it.
class AppOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side apart. Tests within one process
        // share the path, so each relies on TearDown having removed the files of the one before.
        dir = std::filesystem::temp_directory_path() / ("inkguard_app_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    int run(const std::string& args) {
        // The error stream is dropped here, so a test that checks messages has to redirect it to a
        // file itself.
        std::string cmd = std::string(INKGUARD_BINARY) + " --headless --seconds 0.05 --data-dir " +
                          dir.string() + " " + args + " 2>/dev/null";
        int status = std::system(cmd.c_str());
        // std::system returns a wait status and not the exit code, so it must be decoded before
        // comparing. An end by signal becomes -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next launch reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::filesystem::path dir;
};

TEST_F(AppOptionsTest, SettingsFilesAreOptionalButANamedOneMustBeUsable) {
    EXPECT_EQ(run(""), 0) << "no settings anywhere";
    write("settings.json", "{\"debug\": ");  // a broken file in the data folder is only reported
    EXPECT_EQ(run(""), 0);
    write("extra.json", "{\"debug\": true, \"networkReachable\": false}");
    // The broken settings.json is still in the data folder, so a good named file has to work
    // beside it.
    EXPECT_EQ(run("--settings " + (dir / "extra.json").string()), 0);
    EXPECT_EQ(run("--settings " + (dir / "missing.json").string()), 2);
    // This is valid JSON but an array, so a file that merely parses is not enough.
    write("bad.json", "[1, 2]");
    EXPECT_EQ(run("--settings " + (dir / "bad.json").string()), 2);
}

// The split must be readable without a window: one JSON line with every phase and the start-up.
TEST_F(AppOptionsTest, FrameStatsEndWithOneJsonLineOfPhasesAndStartUp) {
    const std::string out = (dir / "stats.txt").string();
    const std::string cmd = std::string(INKGUARD_BINARY) +
                            " --headless --scene GamePlay --seconds 0.1 --data-dir " + dir.string() +
                            " --frame-stats >" + out + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    std::string line, last;
    // Keeps the last line that is not empty, so earlier output does not matter. With no output at
    // all, parse throws on the empty text and the test fails.
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    nlohmann::json stats = nlohmann::json::parse(last);
    EXPECT_EQ(stats["frames"], 6) << "0.1 s at the default 60 frames a second";
    for (const char* split : {"averageMs", "worstMs"})
        for (const char* phase : {"logic", "physics", "animation", "render", "present", "total"})
            EXPECT_TRUE(stats[split][phase].is_number()) << split << "." << phase;
    EXPECT_GT(stats["averageMs"]["render"].get<double>(), 0) << "headless frames are drawn when measured";
    EXPECT_EQ(stats["drawPath"], "raster") << "headless frames are drawn by our rasteriser";
    for (const char* phase : {"settings", "audio", "boot", "firstFrame"})
        EXPECT_TRUE(stats["startupMs"][phase].is_number()) << phase;
    EXPECT_LE(stats["startupMs"]["boot"].get<double>(), stats["startupMs"]["firstFrame"].get<double>());
}

}  // namespace

namespace {

// The real window on SDL's dummy display: closing it (SIGTERM reaches the game as a
// close request) must save the record through the focus loss, and exit cleanly.
TEST_F(AppOptionsTest, ClosingTheWindowSavesTheRecord) {
    if (!std::filesystem::exists(INKGUARD_RESOURCES_DIR "/scenes/GamePlay.json"))
        GTEST_SKIP() << "no gameplay scene yet";
    // The game logs only in debug; the window's start-up line then tells when it runs.
    write("debug.json", "{\"Datacontroller.debug\": true}");
    std::string err = (dir / "stderr.txt").string();
    // The game runs in the background and $! gives its process id. The loop looks for the start-up
    // line up to 600 times, 0.05 s apart, so it waits about 30 seconds at most, and then sends
    // SIGTERM either way. Ending on wait makes the game's exit status the status of the whole
    // script.
    std::string script = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(INKGUARD_BINARY) +
                         " --data-dir " + dir.string() + " --settings " + (dir / "debug.json").string() +
                         " --scene GamePlay 2>" + err +
                         " & pid=$!; i=0; while ! grep -q \"window: drawing with\" " + err +
                         " && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; kill -TERM $pid; wait $pid";
    int status = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Opened only after wait has returned, so the game has already ended and its last write is
    // done.
    ink::KeyValueStore store((dir / "inkguard.sqlite").string());
    EXPECT_TRUE(store.has("savedata")) << "stderr: " << err;
}

}  // namespace

namespace {

std::string readFile(const std::filesystem::path& p) {
    // A file that cannot be opened gives an empty string, so the checks on the text fail instead
    // of crashing.
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A machine whose fontconfig knows no fonts: the program stops and says so rather
// than drawing every label empty.
TEST_F(AppOptionsTest, WithNoUsableFontTheProgramStopsWithAClearError) {
    // The configuration lists no font folder. Its cache goes into the test's folder, so the user's
    // own font cache plays no part.
    write("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><cachedir>" + (dir / "cache").string() +
                            "</cachedir></fontconfig>");
    std::string err = (dir / "stderr.txt").string();
    std::string cmd = "FONTCONFIG_FILE=" + (dir / "fonts.conf").string() + " SDL_AUDIODRIVER=dummy " +
                      std::string(INKGUARD_BINARY) + " --headless --seconds 0.05 --data-dir " + dir.string() +
                      " --screenshot " + (dir / "shot.png").string() + " 2>" + err;
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(err).find("no usable font"), std::string::npos) << readFile(err);
    // The missing picture shows that the program stopped before it saved a shot without labels.
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

TEST_F(AppOptionsTest, VersionPrintsTheNameAndTheBuildsVersion) {
    std::string out = (dir / "out.txt").string();
    ASSERT_EQ(std::system((std::string(INKGUARD_BINARY) + " --version >" + out).c_str()), 0);
    // Compares the whole output, so an extra line or a missing line end fails too.
    EXPECT_EQ(readFile(out), std::string("Inkguard ") + INKGUARD_VERSION + "\n");
}

TEST_F(AppOptionsTest, AMissingResourcesFolderIsOneErrorNamingIt) {
    std::string err = (dir / "stderr.txt").string();
    int status = std::system(
        (std::string(INKGUARD_BINARY) + " --headless --resources " + (dir / "none").string() + " 2>" + err)
            .c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    std::string text = readFile(err);
    // The folder is never created, and the message must give both its full path and the option it
    // came from.
    EXPECT_NE(text.find((dir / "none").string() + " (--resources: no such folder)"), std::string::npos)
        << text;
}

}  // namespace
