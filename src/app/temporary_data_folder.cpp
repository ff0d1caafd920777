#include "app/temporary_data_folder.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/services/analytics_kit.h"
#include "platform/services/attribution_kit.h"
#include "platform/services/data_folder.h"

namespace ink {

namespace {
// The journals keep the folder they first wrote to; point them at the current one.
void journalsFollow(const std::string& folder) {
    analyticsKit().openJournal(folder);
    attributionKit().openJournal(folder);
}
}  // namespace

TemporaryDataFolder::TemporaryDataFolder(const std::string& prefix) : previous_(dataFolder()) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
    setDataFolder(path_);
    journalsFollow(path_);
}

TemporaryDataFolder::~TemporaryDataFolder() {
    if (path_.empty()) return;
    // The store closes before its files go, and nothing writes here afterwards.
    setDataFolder(previous_);
    journalsFollow(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace ink
