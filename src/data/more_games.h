// The more-games catalogue: other games of ours with their store links and icons,
// downloaded as JSON, and the record of the games the player clicked on the badge
// (stored under "savemoregame").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/render/draw_list.h"

namespace ink {

struct GetMoreGame {
    struct InfoMoreGame {
        int index = 0;
        std::string nameGame;
        std::string link;
        std::string linkIcon;
        std::string packageName;
        TextureId myTexture = 0;  // the icon; not part of the text
        static void describe(FieldList<InfoMoreGame>& f);
    };
    std::vector<InfoMoreGame> infoMoreGame;

    static void describe(FieldList<GetMoreGame>& f);
    // Strict reading of a download: an object with an `infoMoreGame` array of entries
    // whose members have the right types. Anything else is refused with a reason.
    static std::optional<GetMoreGame> fromJson(const std::string& text, std::string* why = nullptr);
    std::string toJson() const;
};

struct SaveMoreGame {
    std::vector<int> indexClicked;

    static void describe(FieldList<SaveMoreGame>& f);
    bool operator==(const SaveMoreGame&) const = default;
    std::string toJson() const;
    static std::optional<SaveMoreGame> fromJson(const std::string& text, std::string* why = nullptr);
};

// Limits of what a download may bring: a list is small text, an icon a small picture.
constexpr size_t kMaxMoreGamesListBytes = 256u << 10;
constexpr size_t kMaxMoreGamesIconBytes = 1u << 20;
constexpr size_t kMaxMoreGamesEntries = 64;

}  // namespace ink
