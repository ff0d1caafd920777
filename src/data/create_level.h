// CreateLevel: the level catalogue. Entry i is the level at position i; its
// prefab number names the template "Level/Level" + prefab.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace ink {

struct CreateLevel {
    struct InfoCreateLevel {
        int level = 0;   // 1-based number, written by the authoring tool
        int prefab = 0;  // template number
        static void describe(FieldList<InfoCreateLevel>& f);
        bool operator==(const InfoCreateLevel&) const = default;
    };

    std::string version = "0.1";
    std::vector<InfoCreateLevel> info;

    static void describe(FieldList<CreateLevel>& f);

    int count() const { return static_cast<int>(info.size()); }
    // "Level/Level" + the prefab number of the entry at this position.
    std::string templatePath(int position) const;
    std::string toJson() const;

    // Strict reading: an object whose `info` is an array of entries with an integer
    // `prefab` (and `level`), and an optional string `version`. Anything else is
    // refused with a reason, so a bad download never replaces a good list.
    static std::optional<CreateLevel> fromJson(const Json& j, std::string* why = nullptr);
};

}  // namespace ink
