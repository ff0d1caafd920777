/*
 * Reads a JSON level list into a catalogue, writes it back, and turns a position into a template
 * path. Writing follows the field lists set up by the describe functions, while reading checks the
 * JSON by hand and stops at the first fault, so a caller gets a whole catalogue or none.
 */
#include "data/create_level.h"

namespace ink {

namespace {
// Template numbers and level numbers are small; anything bigger is a broken list.
constexpr unsigned long long kMaxNumber = 1000000;
}  // namespace

void CreateLevel::InfoCreateLevel::describe(FieldList<InfoCreateLevel>& f) {
    f.field("level", &InfoCreateLevel::level).field("prefab", &InfoCreateLevel::prefab);
}

void CreateLevel::describe(FieldList<CreateLevel>& f) {
    f.field("version", &CreateLevel::version).field("info", &CreateLevel::info);
}

// The position is 0-based, and an entry with prefab 12 gives "Level/Level12". A position past the
// end makes at() throw, and so does a negative one, since the cast turns it into a huge index.
std::string CreateLevel::templatePath(int position) const {
    return "Level/Level" + std::to_string(info.at(static_cast<size_t>(position)).prefab);
}

std::string CreateLevel::toJson() const {
    return FieldCodec<CreateLevel>::write(*this, {}).dump();
}

std::optional<CreateLevel> CreateLevel::fromJson(const Json& j, std::string* why) {
    auto fail = [&](std::string what) -> std::optional<CreateLevel> {
        if (why) *why = std::move(what);
        return std::nullopt;
    };
    if (!j.is_object()) return fail("level list: expected an object, found " + jsonTypeName(j));
    // The contains test must come first, because a const object may not be indexed by a missing
    // key.
    if (!j.contains("info") || !j["info"].is_array()) return fail("level list: expected an \"info\" array");
    if (j.contains("version") && !j["version"].is_string())
        return fail("level list: version: expected a string");
    CreateLevel catalogue;
    if (j.contains("version")) catalogue.version = j["version"].get<std::string>();
    const Json& info = j["info"];
    for (size_t i = 0; i < info.size(); ++i) {
        const Json& e = info[i];
        std::string where = "level list: info[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("prefab") || !e["prefab"].is_number_integer())
            return fail(where + ": expected an entry with an integer \"prefab\"");
        if (e.contains("level") && !e["level"].is_number_integer())
            return fail(where + ".level: expected an integer");
        // Only non-negative integers parse as unsigned, so -1 fails here, while 0 and 1000000
        // pass. The limit also keeps the later get<int>() from overflowing.
        auto inRange = [](const Json& n) {
            return n.is_number_unsigned() && n.get<unsigned long long>() <= kMaxNumber;
        };
        if (!inRange(e["prefab"])) return fail(where + ".prefab: out of range");
        if (e.contains("level") && !inRange(e["level"])) return fail(where + ".level: out of range");
        InfoCreateLevel entry;
        entry.prefab = e["prefab"].get<int>();
        if (e.contains("level")) entry.level = e["level"].get<int>();
        catalogue.info.push_back(entry);
    }
    return catalogue;
}

}  // namespace ink
