#include "data/save_data.h"

namespace ink {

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

std::string SaveData::toJson() const { return FieldCodec<SaveData>::write(*this, {}).dump(); }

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
    for (auto& f : FieldCodec<SaveData>::list().fields())
        if (j->contains(f.name)) known[f.name] = (*j)[f.name];
    SaveData record;
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.file = "savedata";
    ctx.errors = &errors;
    if (!FieldCodec<SaveData>::read(record, known, ctx)) {
        if (why) *why = errors.empty() ? "savedata: unreadable" : errors.front();
        return std::nullopt;
    }
    return record;
}

}  // namespace ink
