// JSON on nlohmann-json with member order kept, and reading that reports where a
// document is broken (file, line and column) instead of throwing at the caller.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ink {

using Json = nlohmann::ordered_json;

struct JsonError {
    std::string message;  // "file:line:column: what"
};

// Parses text; on failure fills `error` with the source name, line and column.
std::optional<Json> parseJson(std::string_view text, std::string_view sourceName, JsonError* error = nullptr);

// Reads and parses a file; a missing file is an error too.
std::optional<Json> readJsonFile(const std::string& path, JsonError* error = nullptr);

std::optional<std::string> readTextFile(const std::string& path);
// Writes through a temporary file and a rename, so a crash never leaves half a file.
bool writeTextFile(const std::string& path, std::string_view text);

// Two-space indented text with a final newline, the form authored files use.
std::string prettyJson(const Json& j);

}  // namespace ink
