// Where the player's files live (--data-dir, default the XDG data folder) and
// the one key-value store the game keeps there.
#pragma once

#include <string>

#include "platform/core/json.h"
#include "platform/services/storage.h"

namespace ink {

inline constexpr const char* kStoreFile = "inkguard.sqlite";
inline constexpr const char* kProblemLogFile = "inkguard.log";

void setDataFolder(const std::string& path);
const std::string& dataFolder();
// "<data folder>/NAME"
std::string dataFile(const std::string& name);

// Creates the folder (and its parents) readable by the owner only; a folder that
// exists keeps its permissions. False when there is no folder at the end.
bool makeOwnerOnlyFolder(const std::string& path);

// How a small file of the data folder is read: a regular file, never a link.
inline constexpr FileLimits dataFileLimits(size_t maxBytes) {
    return {maxBytes, false};
}

// The game's store ("inkguard.sqlite" in the data folder), opened on first use,
// reopened when the data folder changes and tried again while it cannot be opened.
KeyValueStore& playerStore();

}  // namespace ink
