// SaveData: the player's stored progress and settings, and its stored form: one
// compact JSON object, members in field order, under the key "savedata".
#pragma once

#include <optional>
#include <string>

#include "platform/core/registry.h"

namespace ink {

struct SaveData {
    bool offmusic = false;
    bool offsound = false;
    bool offvibra = false;
    bool removeAds = false;
    bool rated = false;
    bool tut1 = false;
    bool tut2 = false;
    bool tut3 = false;
    bool showHintHand = false;
    int currentLevel = 0;
    int session = 0;
    int hightestLevel = 0;
    int countVideoForRemoveAds = 0;

    static void describe(FieldList<SaveData>& f);
    bool operator==(const SaveData&) const = default;

    std::string toJson() const;
    // Members missing from the text keep their default and unknown members are
    // ignored; nullopt (with why) when the text is not an object of the right types.
    static std::optional<SaveData> fromJson(const std::string& text, std::string* why = nullptr);
};

}  // namespace ink
