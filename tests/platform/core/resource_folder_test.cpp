#include "platform/core/resource_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "build_paths.h"

namespace fs = std::filesystem;

namespace ink {
namespace {

// Two folders, one with every file the game needs and one missing its levels, and
// INKGUARD_RESOURCES put back as it was afterwards.
class ResourceFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("inkguard-resfolder-" + std::to_string(::getpid()));
        for (const char* file : {"ProjectSettings.json", "scenes/GamePlay.json", "TextAsset/Level.json",
                                 "Localization/English.json", "Level/Level1.json"}) {
            fs::create_directories((complete() / file).parent_path());
            std::ofstream(complete() / file) << "{}";
            if (std::string(file) != "Level/Level1.json") {
                fs::create_directories((incomplete() / file).parent_path());
                std::ofstream(incomplete() / file) << "{}";
            }
        }
        if (const char* env = std::getenv("INKGUARD_RESOURCES")) savedEnv_ = env;
        ::unsetenv("INKGUARD_RESOURCES");
    }
    void TearDown() override {
        if (savedEnv_.empty())
            ::unsetenv("INKGUARD_RESOURCES");
        else
            ::setenv("INKGUARD_RESOURCES", savedEnv_.c_str(), 1);
        fs::remove_all(root_);
    }
    fs::path complete() const { return root_ / "complete"; }
    fs::path incomplete() const { return root_ / "incomplete"; }

    fs::path root_;
    std::string savedEnv_;
};

TEST_F(ResourceFolderTest, TheCommandLineWinsOverTheEnvironmentAndTheEnvironmentOverTheInstall) {
    ::setenv("INKGUARD_RESOURCES", incomplete().c_str(), 1);
    EXPECT_EQ(chooseResourceFolder(complete().string()).folder, complete().string());

    ::setenv("INKGUARD_RESOURCES", complete().c_str(), 1);
    EXPECT_EQ(chooseResourceFolder("").folder, complete().string());
}

// A folder the player named is binding: a broken one is an error naming it and what
// it lacks, not a quiet fall back to another copy of the game.
TEST_F(ResourceFolderTest, ANamedFolderThatIsIncompleteIsAnErrorNamingItAndWhatIsMissing) {
    struct Case {
        const char* name;
        bool viaEnvironment;
        fs::path folder;
        const char* lacks;
    };
    for (const Case& c : {Case{"option, incomplete", false, incomplete(), "Level/Level1.json"},
                          Case{"environment, incomplete", true, incomplete(), "Level/Level1.json"},
                          Case{"option, absent", false, root_ / "nowhere", "no such folder"}}) {
        SCOPED_TRACE(c.name);
        if (c.viaEnvironment) ::setenv("INKGUARD_RESOURCES", c.folder.c_str(), 1);
        ResourceFolderChoice choice = chooseResourceFolder(c.viaEnvironment ? "" : c.folder.string());
        EXPECT_TRUE(choice.folder.empty());
        EXPECT_NE(choice.error.find(c.folder.string()), std::string::npos) << choice.error;
        EXPECT_NE(choice.error.find(c.lacks), std::string::npos) << choice.error;
        EXPECT_NE(choice.error.find(c.viaEnvironment ? "INKGUARD_RESOURCES" : "--resources"),
                  std::string::npos);
        ::unsetenv("INKGUARD_RESOURCES");
    }
}

// The test binary sits in the build folder, never installed: it passes over the
// install location (naming it) and reads the checkout.
TEST_F(ResourceFolderTest, AnUninstalledBuildFallsBackToItsCheckout) {
    ResourceFolderChoice choice = chooseResourceFolder("");
    EXPECT_EQ(fs::path(choice.folder), fs::path(INKGUARD_RESOURCES_DIR));
    ASSERT_EQ(choice.tried.size(), 1u);
    EXPECT_NE(choice.tried[0].find("share/inkguard (installed"), std::string::npos) << choice.tried[0];
}

}  // namespace
}  // namespace ink
