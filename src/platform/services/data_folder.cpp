#include "platform/services/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/log.h"

namespace ink {

namespace {
struct DataFolderState {
    std::string path;
    std::unique_ptr<KeyValueStore> store;
    DataFolderState() { use(defaultDataDir()); }
    void use(const std::string& folder) {
        path = folder;
        store.reset();
        log::setProblemFile(folder + "/" + kProblemLogFile);
    }
};
DataFolderState& state() {
    static DataFolderState s;
    return s;
}
}  // namespace

void setDataFolder(const std::string& path) {
    if (state().path == path) return;
    state().use(path);
}

const std::string& dataFolder() {
    return state().path;
}

std::string dataFile(const std::string& name) {
    return state().path + "/" + name;
}

bool makeOwnerOnlyFolder(const std::string& path) {
    // A folder the player made stays as it is; every one made here is the owner's alone.
    std::error_code ec;
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = path; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
    return std::filesystem::is_directory(path, ec);
}

KeyValueStore& playerStore() {
    auto& s = state();
    // A store that could not be opened (a folder in its place, no space) is tried
    // again by the next caller: the next save may find it fixed.
    if (!s.store || !s.store->ok()) s.store = std::make_unique<KeyValueStore>(dataFile(kStoreFile));
    return *s.store;
}

}  // namespace ink
