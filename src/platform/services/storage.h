// The key-value store of texts, one SQLite file in the data folder. set() keeps
// changes in an open transaction; save() commits them, so a crash or a kill at
// any moment leaves the last saved state readable. A file that is not a
// readable store is kept aside as "<file>.unreadable" and a new one started.
#pragma once

#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace ink {

class KeyValueStore {
  public:
    // Opens (creating if needed) the store file; check ok() and error().
    explicit KeyValueStore(const std::string& path);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    // Open but read-only (the file or its folder is write-protected): reads work, saves
    // fail; error() then says so.
    bool readOnly() const;
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

    std::optional<std::string> get(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const {
        return get(key).value_or(fallback);
    }
    bool has(const std::string& key) const { return get(key).has_value(); }
    bool set(const std::string& key, const std::string& value);
    bool remove(const std::string& key);
    bool save();

  private:
    int open();  // an SQLite result code
    bool exec(const char* sql);
    bool beginIfNeeded();
    bool writeProtected() const;
    void openReadOnly();
    sqlite3* db_ = nullptr;
    std::string path_;
    mutable std::string error_;
    bool inTransaction_ = false;
};

// The data folder: --data-dir, else $XDG_DATA_HOME/inkguard, else ~/.local/share/inkguard.
std::string defaultDataDir();

}  // namespace ink
