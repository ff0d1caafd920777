// The level sheet: one PNG with every catalogue level's opening screen, small and
// labelled, above a second grid with each level at the moment its solution's
// result was decided, so an author sees the whole difficulty curve at a glance.
#pragma once

#include <string>
#include <vector>

namespace ink {

struct LevelSheetEntry {
    enum class Solution { Won, Lost, Missing, Failed };
    int level = 0;            // as the player counts
    std::string description;  // the level's task, in English
    std::string rule;         // "survive", "destroy enemies", ...
    Solution solution = Solution::Missing;
    std::string note;  // why a solution failed, or its time to the win
};

struct LevelSheetOptions {
    std::string out;
    std::string solutionsDir;  // empty: resources/solutions
    int columns = 6;
};

struct LevelSheet {
    std::vector<LevelSheetEntry> levels;
    int width = 0, height = 0;
};

// Returns the process exit code (0 written, 1 the work failed, 2 bad arguments)
// with the reason in `error`. Levels whose solution is missing or does not win are
// marked on the sheet, and the sheet is still written.
int makeLevelSheet(const LevelSheetOptions& options, LevelSheet& sheet, std::string& error);

}  // namespace ink
