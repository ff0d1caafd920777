// A data folder of a tool's own for one run, so a run never touches the player's
// record: made under the system's temporary folder, current for the store and the
// kits' journals while it lives, and removed with everything in it when it goes,
// the folder that was current before taking over again.
#pragma once

#include <string>

namespace ink {

class TemporaryDataFolder {
  public:
    // `prefix` names the folder, e.g. "inkguard-play-"; path() is empty when none could be made.
    explicit TemporaryDataFolder(const std::string& prefix);
    ~TemporaryDataFolder();
    TemporaryDataFolder(const TemporaryDataFolder&) = delete;
    TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

}  // namespace ink
