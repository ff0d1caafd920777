/*
 * Keeps one process-wide map of named overrides and lays them over values the program already
 * holds. Loading checks a whole JSON file first and merges it into the map only if nothing was
 * wrong, so a later load wins key by key. Reading goes two ways: the getters answer with an empty
 * optional for an absent or wrongly typed key, while apply() writes into the caller's variable and
 * logs a wrong type. The map has no lock of its own.
 */
#include "platform/services/settings.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "platform/core/log.h"
#include "platform/services/data_folder.h"

namespace ink {

namespace {

// A map, not the ordered JSON object: lookups and merges stay fast for any file.
std::map<std::string, Json>& values() {
    static std::map<std::string, Json> v;
    return v;
}

bool isSettingValue(const Json& v) {
    return v.is_string() || v.is_number() || v.is_boolean();
}

// Line of `"key":` in a flat object, so a wrong value can be pointed at.
std::string positionOfKey(const std::string& text, const std::string& key) {
    // The key is searched for as JSON would write it, quotes and escapes included. A key that the
    // file escapes differently is not found, and the message then carries no line.
    std::string quoted = Json(key).dump();
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        size_t after = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (after != std::string::npos && text[after] == ':') {
            // Appended rather than `":" + std::to_string(...)`: GCC 12 at -O3 warns
            // -Wrestrict inside that operator+ (a false positive), which stops -Werror builds.
            std::string line = ":";
            line += std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
            return line;
        }
    }
    return "";
}

std::optional<Json> parseSettings(const std::string& path, FileLimits limits, std::string* error) {
    std::string why;
    auto text = readTextFile(path, &why, limits);
    // The reason is taken to start with the path and two more characters; they are cut so that the
    // path is not named twice.
    if (!text) {
        *error = path + ": cannot read the settings file (" + why.substr(path.size() + 2) + ")";
        return std::nullopt;
    }
    JsonError jsonError;
    auto parsed = parseJson(*text, path, &jsonError);
    if (!parsed) {
        *error = jsonError.message;
        return std::nullopt;
    }
    if (!parsed->is_object()) {
        *error = path + ":1: settings must be one JSON object of names and values";
        return std::nullopt;
    }
    // One null, array or nested object refuses the whole file, before anything has reached the
    // map.
    for (auto& [key, value] : parsed->items()) {
        if (!isSettingValue(value)) {
            *error = path + positionOfKey(*text, key) + ": setting " + jsonExcerpt(Json(key)) +
                     " must be a string, a number or true/false";
            return std::nullopt;
        }
    }
    return parsed;
}

// An absent key is the normal case and gives null without a log line; a value of the wrong kind
// gives null and an error. The pointer leads into the map, so it must be used before the entry is
// changed or cleared.
template <class Check>
const Json* typed(const std::string& key, Check check, const char* kind) {
    auto it = values().find(key);
    if (it == values().end()) return nullptr;
    if (!check(it->second)) {
        log::error("setting \"" + key + "\" must be " + kind + "; the authored value is kept");
        return nullptr;
    }
    return &it->second;
}

}  // namespace

bool Settings::load(const std::string& path, std::string* error) {
    return loadWithin(path, {kMaxSettingsFileBytes, true}, error);
}

bool Settings::loadWithin(const std::string& path, FileLimits limits, std::string* error) {
    std::string why;
    auto parsed = parseSettings(path, limits, &why);
    if (!parsed) {
        log::error(why + " (settings left as they were)");
        if (error) *error = why;
        return false;
    }
    for (auto& [key, value] : parsed->items()) values()[key] = value;
    return true;
}

bool Settings::loadFromDataFolder(std::string* error) {
    std::string path = dataFile("settings.json");
    std::error_code ec;
    // A link in the file's place counts as there, and is refused.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
    return loadWithin(path, {kMaxSettingsFileBytes, false}, error);
}

bool Settings::has(const std::string& key) {
    return values().count(key) > 0;
}

// Unlike apply(), the getters pass over a wrong kind silently, so has() can be true while this is
// empty.
std::optional<std::string> Settings::string(const std::string& key) {
    auto it = values().find(key);
    if (it == values().end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
}

std::optional<double> Settings::number(const std::string& key) {
    auto it = values().find(key);
    if (it == values().end() || !it->second.is_number()) return std::nullopt;
    return it->second.get<double>();
}

std::optional<bool> Settings::boolean(const std::string& key) {
    auto it = values().find(key);
    if (it == values().end() || !it->second.is_boolean()) return std::nullopt;
    return it->second.get<bool>();
}

void Settings::apply(const std::string& key, std::string& value) {
    if (auto* v = typed(
            key, [](const Json& j) { return j.is_string(); }, "a string"))
        value = v->get<std::string>();
}

void Settings::apply(const std::string& key, bool& value) {
    if (auto* v = typed(
            key, [](const Json& j) { return j.is_boolean(); }, "true or false"))
        value = v->get<bool>();
}

void Settings::apply(const std::string& key, int& value) {
    // Accepts 3 and 3.0 but not 3.5. The range is tested before the cast because converting a
    // double that does not fit an int is undefined: 2147483647 passes, 2147483648 does not.
    auto whole = [](const Json& j) {
        if (!j.is_number()) return false;
        double d = j.get<double>();
        return std::floor(d) == d && d >= std::numeric_limits<int>::min() &&
               d <= std::numeric_limits<int>::max();
    };
    if (auto* v = typed(key, whole, "a whole number")) value = static_cast<int>(v->get<double>());
}

void Settings::apply(const std::string& key, float& value) {
    if (auto* v = typed(
            key, [](const Json& j) { return j.is_number(); }, "a number"))
        value = static_cast<float>(v->get<double>());
}

void Settings::set(const std::string& key, const Json& value) {
    // Checked in debug builds only; with NDEBUG the value is stored as it comes.
    assert(isSettingValue(value));
    values()[key] = value;
}

void Settings::clear() {
    values().clear();
}

}  // namespace ink
