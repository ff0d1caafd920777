#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include "build_paths.h"

namespace {

namespace fs = std::filesystem;

struct Validation {
    int code = -1;
    std::string out, err;
};

Validation validate(const fs::path& solutions) {
    const fs::path out = solutions / "out.txt", err = solutions / "err.txt";
    int status = std::system((std::string(INKGUARD_BINARY) + " validate-levels --solutions " +
                              solutions.string() + " >" + out.string() + " 2>" + err.string())
                                 .c_str());
    auto slurp = [](const fs::path& p) {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// The shipped solutions, with level 1's swapped for a stroke that cannot save
// anyone and level 2's removed: both are reported and the run fails.
TEST(ValidateLevels, ReportsASolutionThatLosesAndOneThatIsMissing) {
    const fs::path dir = fs::temp_directory_path() / ("inkguard-solutions-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(fs::path(INKGUARD_RESOURCES_DIR) / "solutions", dir);
    std::ofstream(dir / "Level1.json") << "[[[2.0, 4.5], [2.6, 4.5]]]";
    fs::remove(dir / "Level2.json");

    Validation v = validate(dir);
    EXPECT_EQ(v.code, 1);
    EXPECT_NE(v.err.find("level 1, solution: lose"), std::string::npos) << v.err;
    EXPECT_NE(v.err.find("expected win"), std::string::npos) << v.err;
    EXPECT_NE(v.err.find("level 2, solution: FAILED: " + (dir / "Level2.json").string()), std::string::npos)
        << v.err;
    EXPECT_NE(v.out.find("level 3, solution: win"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find(" passed, 2 failed"), std::string::npos) << v.out;
    // Lazy straight lines are tried from the first level after the tutorials.
    EXPECT_EQ(v.out.find("level 3, lazy lines"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("level 4, lazy lines: 0 of 11 win"), std::string::npos) << v.out;
    fs::remove_all(dir);
}

}  // namespace
