#include "app/tool_level_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "build_paths.h"
#include "platform/core/json.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header chunk.
std::pair<int, int> pngSize(const fs::path& file) {
    const std::string bytes = readTextFile(file.string()).value_or("");
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// The shipped levels with level 1's solution swapped for a stroke that saves nobody
// and level 2's removed: both are marked, the rest win, and the sheet is written.
TEST(LevelSheet, DrawsEveryLevelAndMarksTheUnsolvedOnes) {
    const fs::path dir = fs::temp_directory_path() / ("inkguard-sheet-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(INKGUARD_RESOURCES_DIR) / "solutions", dir / "solutions");
    std::ofstream(dir / "solutions" / "Level1.json") << "[[[2.0, 4.5], [2.6, 4.5]]]";
    fs::remove(dir / "solutions" / "Level2.json");

    LevelSheetOptions o;
    o.out = (dir / "sheet.png").string();
    o.solutionsDir = (dir / "solutions").string();
    o.columns = 4;
    LevelSheet sheet;
    std::string error;
    ASSERT_EQ(makeLevelSheet(o, sheet, error), 0) << error;

    const size_t count = sheet.levels.size();
    ASSERT_GE(count, 3u);
    EXPECT_EQ(sheet.levels[0].solution, LevelSheetEntry::Solution::Lost);
    EXPECT_EQ(sheet.levels[1].solution, LevelSheetEntry::Solution::Missing);
    for (size_t i = 2; i < count; ++i) {
        EXPECT_EQ(sheet.levels[i].solution, LevelSheetEntry::Solution::Won) << "level " << i + 1;
        EXPECT_FALSE(sheet.levels[i].rule.empty());
    }
    // Two grids of four columns, each as many rows as the levels need.
    EXPECT_EQ(pngSize(o.out), std::make_pair(sheet.width, sheet.height));
    LevelSheetOptions wider = o;
    wider.columns = 2;
    LevelSheet tall;
    wider.out = (dir / "tall.png").string();
    ASSERT_EQ(makeLevelSheet(wider, tall, error), 0) << error;
    EXPECT_LT(tall.width, sheet.width);
    EXPECT_GT(tall.height, sheet.height);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ink
