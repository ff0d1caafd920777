/*
 * Writes to the problem log while the debug log is off, then floods it, checking what reaches the
 * file, which permissions it gets and how large it and its predecessor grow.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ink {
namespace {

// A file that cannot be opened reads as an empty string.
std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Data faults must leave a trace even when the debug log is off, without the file
// growing past its limit over a long life.
TEST(ProblemLog, IsWrittenWithTheLogOffAndStaysWithinItsSize) {
    const auto dir = std::filesystem::temp_directory_path() / ("inkguard-log-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "inkguard.log";
    log::setProblemFile(file.string());
    log::setEnabled(false);
    log::problem("stored record unreadable");
    log::error("a trace line, muted");
    EXPECT_NE(contents(file).find("stored record unreadable"), std::string::npos);
    EXPECT_EQ(contents(file).find("a trace line"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string line(20000, 'x');
    // Adds up to about three times the size limit, far more than one file may keep.
    for (size_t i = 0; i < 3 * log::kMaxProblemFileBytes / line.size(); ++i) log::problem(line);
    EXPECT_LE(std::filesystem::file_size(file), log::kMaxProblemFileBytes + 2 * line.size());
    // file_size throws when the file is missing, so this also proves that older text was set aside
    // under ".1".
    EXPECT_LE(std::filesystem::file_size(dir / "inkguard.log.1"),
              log::kMaxProblemFileBytes + 2 * line.size());
    log::setEnabled(true);
    log::setProblemFile("");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ink
