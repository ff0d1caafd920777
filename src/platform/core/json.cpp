#include "platform/core/json.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ink {

namespace {
std::string placeOf(std::string_view text, std::string_view sourceName, size_t end) {
    size_t line = 1, column = 1;
    end = std::min(end, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::string(sourceName) + ":" + std::to_string(line) + ":" + std::to_string(column);
}
}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string_view sourceName, JsonError* error) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        if (error) {
            std::string what = e.what();
            // nlohmann prefixes "[json.exception.parse_error.101] parse error at line L, column C: ".
            auto colon = what.find(": ");
            if (colon != std::string::npos) what = what.substr(colon + 2);
            error->message =
                placeOf(text, sourceName, e.byte > 0 ? e.byte - 1 : 0) + ": JSON syntax error: " + what;
        }
        return std::nullopt;
    } catch (const Json::out_of_range& e) {
        // A number too big for a double ("1e999") is thrown as a range error, not a syntax error.
        if (error) {
            std::string what = e.what();
            auto close = what.find("] ");
            if (close != std::string::npos) what = what.substr(close + 2);
            size_t at = 0;
            if (auto open = what.find('\''); open != std::string::npos && what.back() == '\'')
                at = text.find(what.substr(open + 1, what.size() - open - 2));
            error->message = placeOf(text, sourceName, at == std::string_view::npos ? 0 : at) +
                             ": JSON number out of range: " + what;
        }
        return std::nullopt;
    }
}

std::optional<std::string> readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<Json> readJsonFile(const std::string& path, JsonError* error) {
    auto text = readTextFile(path);
    if (!text) {
        if (error) error->message = path + ": cannot read file";
        return std::nullopt;
    }
    return parseJson(*text, path, error);
}

bool writeTextFile(const std::string& path, std::string_view text) {
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) return false;
    }
    std::filesystem::rename(tmp, target, ec);
    return !ec;
}

std::string prettyJson(const Json& j) {
    return j.dump(2) + "\n";
}

}  // namespace ink
