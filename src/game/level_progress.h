// Catalogue stepping shared by the attempt and the player's commands.
#pragma once

#include "data/data_param.h"
#include "data/save_data.h"

namespace ink::level_progress {

inline constexpr const char* kGamePlayScene = "GamePlay";

inline int levelCount() {
    return DataParam::createLevel.count();
}

// One past the last level wraps to the first.
inline int nextLevel(int current) {
    int count = levelCount();
    return count > 0 && current + 1 < count ? current + 1 : 0;
}

inline void unlockFrontier(SaveData& save) {
    if (save.currentLevel == save.hightestLevel && save.hightestLevel < levelCount()) ++save.hightestLevel;
}

}  // namespace ink::level_progress
