// Where the game's authored files live on this machine. The folder is chosen once at
// start (the command line, then INKGUARD_RESOURCES, then the copy installed beside the
// binary, then the checkout of a build that was never installed) and read by
// everything that loads resources.
#pragma once

#include <string>
#include <vector>

namespace ink {

struct ResourceFolderChoice {
    std::string folder;              // empty when no candidate is usable
    std::vector<std::string> tried;  // "folder (why it was passed over)", in order
    std::string error;               // one line naming every folder tried; empty on success
};

// Picks the folder. A folder named on the command line or in the environment is
// binding: when it is not usable, the choice fails rather than falling back.
ResourceFolderChoice chooseResourceFolder(const std::string& commandLineFolder);

// Empty when `folder` holds a playable set of resources, else what is missing.
std::string missingResources(const std::string& folder);

// The folder in use: the one set, else the automatic choice (or the checkout's folder
// when even that fails, so the loaders name the real path in their errors).
const std::string& resourceFolder();
void setResourceFolder(std::string folder);

}  // namespace ink
