// Settings that override authored values (addresses, keys, developer flags,
// reachability, the package id) so a run can be pointed elsewhere without editing
// resources. A flat JSON object of strings, numbers and booleans:
//   {"urlLevelAndroid": "http://127.0.0.1:8080/level.json", "debug": true, "networkReachable": false}
#pragma once

#include <optional>
#include <string>

#include "platform/core/json.h"

namespace ink {

class Settings {
  public:
    // Adds the file's settings over the current ones. A missing or bad file changes
    // nothing, is logged, and fills `error` with the file and where it is broken.
    static bool load(const std::string& path, std::string* error = nullptr);
    static bool loadWithin(const std::string& path, FileLimits limits, std::string* error = nullptr);
    // Settings are a few dozen names; anything far bigger is not a settings file.
    static constexpr size_t kMaxSettingsFileBytes = 256u << 10;
    // "<data folder>/settings.json" when it exists; no file is no error.
    static bool loadFromDataFolder(std::string* error = nullptr);

    static bool has(const std::string& key);
    static std::optional<std::string> string(const std::string& key);
    static std::optional<double> number(const std::string& key);
    static std::optional<bool> boolean(const std::string& key);

    // Replaces an authored value when the key is set; a value of the wrong kind is
    // logged and the authored value kept.
    static void apply(const std::string& key, std::string& value);
    static void apply(const std::string& key, bool& value);
    static void apply(const std::string& key, int& value);
    static void apply(const std::string& key, float& value);

    // For tests and tools: a value must be a string, a number or a boolean.
    static void set(const std::string& key, const Json& value);
    static void clear();
};

}  // namespace ink
