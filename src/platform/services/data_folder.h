// Where the player's files live (--data-dir, default the XDG data folder) and
// the one key-value store the game keeps there.
#pragma once

#include <string>

#include "platform/services/storage.h"

namespace ink {

void setDataFolder(const std::string& path);
const std::string& dataFolder();
// "<data folder>/NAME"
std::string dataFile(const std::string& name);

// The game's store ("inkguard.sqlite" in the data folder), opened on first use
// and reopened when the data folder changes.
KeyValueStore& playerStore();

}  // namespace ink
