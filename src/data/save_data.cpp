/*
 * Turns the player's record into JSON text and back through a single field list, so writing and
 * reading cannot disagree on names. Reading parses the text, copies the known members into a fresh
 * object while checking their numbers, and lets the codec fill a default record from it. Any
 * failure returns nullopt, so a caller never sees a half-read record.
 */
#include "data/save_data.h"

#include <limits>

namespace ink {

namespace {
bool fitsInt(const Json& v) {
    // Unsigned values are tested first because they also count as integers: 18446744073709551615
    // read as a signed long long would become -1 and pass.
    if (v.is_number_unsigned()) return v.get<unsigned long long>() <= std::numeric_limits<int>::max();
    if (v.is_number_integer())
        return v.get<long long>() >= std::numeric_limits<int>::min() &&
               v.get<long long>() <= std::numeric_limits<int>::max();
    return false;  // 3.0 is not how the record writes a level
}
}  // namespace

// The strings are the stored keys. Renaming one makes records already saved read as the default
// for that member, and reordering the calls changes the written order.
void SaveData::describe(FieldList<SaveData>& f) {
    f.field("offmusic", &SaveData::offmusic)
        .field("offsound", &SaveData::offsound)
        .field("offvibra", &SaveData::offvibra)
        .field("removeAds", &SaveData::removeAds)
        .field("rated", &SaveData::rated)
        .field("tut1", &SaveData::tut1)
        .field("tut2", &SaveData::tut2)
        .field("tut3", &SaveData::tut3)
        .field("showHintHand", &SaveData::showHintHand)
        .field("currentLevel", &SaveData::currentLevel)
        .field("session", &SaveData::session)
        .field("hightestLevel", &SaveData::hightestLevel)
        .field("countVideoForRemoveAds", &SaveData::countVideoForRemoveAds);
}

std::string SaveData::toJson() const {
    return FieldCodec<SaveData>::write(*this, {}).dump();
}

std::optional<SaveData> SaveData::fromJson(const std::string& text, std::string* why) {
    JsonError err;
    auto j = parseJson(text, "savedata", &err);
    if (!j) {
        if (why) *why = err.message;
        return std::nullopt;
    }
    if (!j->is_object()) {
        if (why) *why = "savedata: expected an object, found " + jsonTypeName(*j);
        return std::nullopt;
    }
    // A record written by a later version may carry members we don't know: skip them.
    Json known = Json::object();
    for (auto& f : FieldCodec<SaveData>::list().fields()) {
        if (!j->contains(f.name)) continue;
        const Json& v = (*j)[f.name];
        // Every number of the record is a 32-bit int; a bigger one is a broken record, not a wrap.
        if (v.is_number() && !fitsInt(v)) {
            if (why) *why = "savedata: " + f.name + ": expected a 32-bit integer, found " + jsonExcerpt(v);
            return std::nullopt;
        }
        // A member absent from the text is never added to known, so it keeps the default that
        // record starts with.
        known[f.name] = v;
    }
    SaveData record;
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.file = "savedata";
    ctx.errors = &errors;
    if (!FieldCodec<SaveData>::read(record, known, ctx)) {
        // Only the first codec error is passed on, with a general text when the codec reported
        // none.
        if (why) *why = errors.empty() ? "savedata: unreadable" : errors.front();
        return std::nullopt;
    }
    return record;
}

}  // namespace ink
