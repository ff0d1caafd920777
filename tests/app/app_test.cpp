#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The program's shared options, run as a player would run it.
class AppOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("inkguard_app_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    int run(const std::string& args) {
        std::string cmd = std::string(INKGUARD_BINARY) + " --headless --seconds 0.05 --data-dir " +
                          dir.string() + " " + args + " 2>/dev/null";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::filesystem::path dir;
};

TEST_F(AppOptionsTest, SettingsFilesAreOptionalButANamedOneMustBeUsable) {
    EXPECT_EQ(run(""), 0) << "no settings anywhere";
    write("settings.json", "{\"debug\": ");  // a broken file in the data folder is only reported
    EXPECT_EQ(run(""), 0);
    write("extra.json", "{\"debug\": true, \"networkReachable\": false}");
    EXPECT_EQ(run("--settings " + (dir / "extra.json").string()), 0);
    EXPECT_EQ(run("--settings " + (dir / "missing.json").string()), 2);
    write("bad.json", "[1, 2]");
    EXPECT_EQ(run("--settings " + (dir / "bad.json").string()), 2);
}

}  // namespace
