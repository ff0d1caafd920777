#include "platform/services/data_folder.h"

#include <memory>

namespace ink {

namespace {
struct DataFolderState {
    std::string path = defaultDataDir();
    std::unique_ptr<KeyValueStore> store;
};
DataFolderState& state() {
    static DataFolderState s;
    return s;
}
}  // namespace

void setDataFolder(const std::string& path) {
    if (state().path == path) return;
    state().path = path;
    state().store.reset();
}

const std::string& dataFolder() {
    return state().path;
}

std::string dataFile(const std::string& name) {
    return state().path + "/" + name;
}

KeyValueStore& playerStore() {
    auto& s = state();
    if (!s.store) s.store = std::make_unique<KeyValueStore>(dataFile("inkguard.sqlite"));
    return *s.store;
}

}  // namespace ink
