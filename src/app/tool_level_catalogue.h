// The level-catalogue tool: fills resources/TextAsset/Level.json up to a number
// of entries, the k-th entry playing template Level<k>. Entries already there stay.
#pragma once

#include <string>

namespace ink {

// Returns the process exit code: 0 when written, 1 when the existing file is unreadable
// or cannot be written (it is then left as it was).
int runLevelCatalogueTool(int maxCount, const std::string& resourcesDir);

}  // namespace ink
