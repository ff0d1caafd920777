/*
 * Converts the more-games list and the record of clicked games between JSON text and structs. Both
 * readers parse the text, check the shape, then fill a local object that is returned only if every
 * checked value passes. The first fault ends the reading with an empty result and, if the caller
 * asked for it, a reason.
 */
#include "data/more_games.h"

#include <limits>

namespace ink {

// This list drives writing only; fromJson names its members itself, so a new stored member has to
// be added in both.
void GetMoreGame::InfoMoreGame::describe(FieldList<InfoMoreGame>& f) {
    f.field("index", &InfoMoreGame::index)
        .field("nameGame", &InfoMoreGame::nameGame)
        .field("link", &InfoMoreGame::link)
        .field("linkIcon", &InfoMoreGame::linkIcon)
        .field("packageName", &InfoMoreGame::packageName);
}

void GetMoreGame::describe(FieldList<GetMoreGame>& f) {
    f.field("infoMoreGame", &GetMoreGame::infoMoreGame);
}

std::string GetMoreGame::toJson() const {
    return FieldCodec<GetMoreGame>::write(*this, {}).dump();
}

std::optional<GetMoreGame> GetMoreGame::fromJson(const std::string& text, std::string* why) {
    auto fail = [&](std::string what) -> std::optional<GetMoreGame> {
        if (why) *why = std::move(what);
        return std::nullopt;
    };
    JsonError err;
    auto j = parseJson(text, "more games", &err);
    if (!j) return fail(err.message);
    if (!j->is_object() || !j->contains("infoMoreGame") || !(*j)["infoMoreGame"].is_array())
        return fail("more games: expected an object with an \"infoMoreGame\" array");
    const Json& entries = (*j)["infoMoreGame"];
    // Checked before any entry is converted, so an oversized list costs no further work: 64
    // entries pass, 65 are refused.
    if (entries.size() > kMaxMoreGamesEntries)
        return fail("more games: " + std::to_string(entries.size()) + " entries, more than " +
                    std::to_string(kMaxMoreGamesEntries));
    GetMoreGame list;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Json& e = entries[i];
        std::string where = "more games: infoMoreGame[" + std::to_string(i) + "]";
        if (!e.is_object()) return fail(where + ": expected an object");
        InfoMoreGame entry;
        // A missing index is allowed and leaves 0.
        if (e.contains("index")) {
            const Json& n = e["index"];
            // The type test comes first because get would throw on a string. Comparing as long
            // long catches values too big for int: 3000000000 is refused instead of being cut
            // down.
            if (!n.is_number_integer() || n.get<long long>() < 0 ||
                n.get<long long>() > std::numeric_limits<int>::max())
                return fail(where + ".index: expected a non-negative integer");
            entry.index = n.get<int>();
        }
        // Pairs each JSON key with the member it fills, so the four texts share one check. A
        // missing key leaves its member empty, but a key with another type, null included, refuses
        // the whole list.
        for (auto [name, field] :
             {std::pair{"nameGame", &InfoMoreGame::nameGame}, std::pair{"link", &InfoMoreGame::link},
              std::pair{"linkIcon", &InfoMoreGame::linkIcon},
              std::pair{"packageName", &InfoMoreGame::packageName}}) {
            if (!e.contains(name)) continue;
            if (!e[name].is_string()) return fail(where + "." + name + ": expected a string");
            entry.*field = e[name].get<std::string>();
        }
        list.infoMoreGame.push_back(std::move(entry));
    }
    return list;
}

void SaveMoreGame::describe(FieldList<SaveMoreGame>& f) {
    f.field("indexClicked", &SaveMoreGame::indexClicked);
}

std::string SaveMoreGame::toJson() const {
    return FieldCodec<SaveMoreGame>::write(*this, {}).dump();
}

std::optional<SaveMoreGame> SaveMoreGame::fromJson(const std::string& text, std::string* why) {
    JsonError err;
    auto j = parseJson(text, "savemoregame", &err);
    auto fail = [&](std::string what) -> std::optional<SaveMoreGame> {
        if (why) *why = std::move(what);
        return std::nullopt;
    };
    if (!j) return fail(err.message);
    if (!j->is_object()) return fail("savemoregame: expected an object");
    SaveMoreGame record;
    // An object without the key is a valid record with no clicks, unlike a more-games list, which
    // must have its array.
    if (!j->contains("indexClicked")) return record;
    const Json& list = (*j)["indexClicked"];
    if (!list.is_array()) return fail("savemoregame: indexClicked: expected an array");
    // Order and duplicates are kept as stored: [3, 3, 1] gives three elements.
    for (const Json& n : list) {
        // Negative numbers are accepted here, unlike the index of a list entry. One non-integer,
        // such as 1.5, refuses the whole record, and the elements already collected are dropped
        // with it.
        if (!n.is_number_integer() || n.get<long long>() < std::numeric_limits<int>::min() ||
            n.get<long long>() > std::numeric_limits<int>::max())
            return fail("savemoregame: indexClicked: expected integers");
        record.indexClicked.push_back(n.get<int>());
    }
    return record;
}

}  // namespace ink
