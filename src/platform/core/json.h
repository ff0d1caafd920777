// JSON on nlohmann-json with member order kept, and reading that reports where a
// document is broken (file, line and column) instead of throwing at the caller.
// Every read is bounded: nesting deeper than kMaxJsonDepth is refused before any
// tree is built (copying or walking one would overflow the stack), objects parse in
// time linear in their members, and files are read only up to a size limit.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ink {

using Json = nlohmann::ordered_json;

inline constexpr int kMaxJsonDepth = 128;
// Authored resources are small; this only stops a runaway file from eating memory.
inline constexpr size_t kMaxResourceFileBytes = 16u << 20;

struct JsonError {
    std::string message;  // "file:line:column: what"
};

// How a file may be read. Files of the data folder are the player's, not ours:
// they must be regular files, not links, and small enough for what they hold.
struct FileLimits {
    size_t maxBytes = kMaxResourceFileBytes;
    bool followLinks = true;
};

// Parses text; on failure fills `error` with the source name, line and column.
std::optional<Json> parseJson(std::string_view text, std::string_view sourceName, JsonError* error = nullptr);

// Reads and parses a file; a missing file is an error too.
std::optional<Json> readJsonFile(const std::string& path, JsonError* error = nullptr, FileLimits limits = {});

// Reads a whole regular file within the limits; `error` says why not ("PATH: ...").
std::optional<std::string> readTextFile(const std::string& path, std::string* error = nullptr,
                                        FileLimits limits = {});
// Writes through a temporary file and a rename, so a crash never leaves half a file.
// The temporary is created afresh without following links, readable by the owner
// only when `ownerOnly`.
bool writeTextFile(const std::string& path, std::string_view text, bool ownerOnly = false);

// At most `maxChars` of the value's text, for error messages about a hostile value.
std::string jsonExcerpt(const Json& value, size_t maxChars = 48);

// Two-space indented text with a final newline, the form authored files use.
std::string prettyJson(const Json& j);

}  // namespace ink
