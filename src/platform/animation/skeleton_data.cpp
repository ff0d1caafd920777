/*
 * Reads skeleton JSON into SkeletonData, in which bones, slots and attachments refer to each other
 * by index, and caches the result by resource path. loadSkeletonData fetches the JSON,
 * parseSkeletonData runs a SkeletonReader over it, and art named by path is loaded only after the
 * whole file has passed. Names are resolved while reading, so the sections are read in order of
 * dependency. One error rejects the file, and callers of loadSkeletonData then get an empty
 * skeleton instead of a null.
 */
#include "platform/animation/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "platform/render/vector_art.h"

namespace ink {

// --- lookups -------------------------------------------------------------

namespace {
// Linear search; the first match wins and -1 means not found.
template <class T>
int indexByName(const std::vector<T>& items, std::string_view name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

int SkeletonData::findBone(std::string_view name) const {
    return indexByName(bones, name);
}
int SkeletonData::findSlot(std::string_view name) const {
    return indexByName(slots, name);
}
int SkeletonData::findAttachment(std::string_view name) const {
    return indexByName(attachments, name);
}

// The pointer leads into the skins vector, so it holds only as long as that vector is not changed.
const SkinData* SkeletonData::findSkin(std::string_view name) const {
    int i = indexByName(skins, name);
    return i < 0 ? nullptr : &skins[i];
}

const SkeletonAnimationData* SkeletonData::findAnimation(std::string_view name) const {
    int i = indexByName(animations, name);
    return i < 0 ? nullptr : &animations[i];
}

// --- reading -------------------------------------------------------------

namespace {

// Reads one skeleton file; every problem is reported and reading goes on, so
// an author sees all of them at once.
class SkeletonReader {
  public:
    SkeletonReader(SkeletonData& out, ReadContext ctx) : out_(out), root_(std::move(ctx)) {}

    bool read(const Json& j) {
        // Only a root that is not an object stops here. Unknown keys are recorded as errors, but
        // the known sections are still read.
        if (!object(j, root_, {"scale", "bones", "slots", "attachments", "skins", "animations"}))
            return false;
        number(j, "scale", out_.scale, root_);
        // The negated test also catches NaN. This error goes straight to the context without
        // clearing ok_; parseSkeletonData rejects the file by the grown error count.
        if (!(out_.scale > 0)) root_.member("scale").error("must be above 0");
        // Bones come first because slots and bone timelines look them up by name. Skins and
        // animations come after the slots for the same reason.
        readBones(j);
        // Attachments before slots: slots name their setup attachment.
        readAttachments(j);
        readSlots(j);
        readSkins(j);
        readAnimations(j);
        return ok_;
    }

  private:
    // Every failure that goes through here clears ok_, which read() returns in the end. The void
    // result lets void readers write "return fail(...)" and bool ones "return fail(...), false".
    void fail(const ReadContext& ctx, std::string_view what) {
        ctx.error(what);
        ok_ = false;
    }

    // False means only that j is not an object. Unknown keys are reported yet still give true, so
    // the caller goes on to check the keys it knows.
    bool object(const Json& j, const ReadContext& ctx, std::initializer_list<std::string_view> keys) {
        if (!j.is_object()) return fail(ctx, "expected an object, found " + jsonTypeName(j)), false;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                fail(ctx.member(it.key()), "unknown key \"" + it.key() + "\"");
        return true;
    }

    // An object whose keys are names the author chose.
    bool map(const Json& j, const ReadContext& ctx) {
        if (!j.is_object()) return fail(ctx, "expected an object of names, found " + jsonTypeName(j)), false;
        return true;
    }

    // True only when the key is present and was read. An absent key leaves out at its default and
    // is no error here, while an unreadable one clears ok_. Callers that require the key add their
    // own message on false.
    template <class V>
    bool value(const Json& j, const char* key, V& out, const ReadContext& ctx) {
        if (!j.contains(key)) return false;
        ReadContext sub = ctx.member(key);
        if (!FieldCodec<V>::read(out, j[key], sub)) return ok_ = false;
        return true;
    }
    bool number(const Json& j, const char* key, float& out, const ReadContext& ctx) {
        return value(j, key, out, ctx);
    }

    // A name that must refer to an existing item.
    int reference(const Json& j, const char* key, const ReadContext& ctx, const char* what,
                  int (SkeletonData::*lookup)(std::string_view) const) {
        // Gives -1 in three cases: the key is absent, its value is unreadable, or no item has that
        // name. An absent key is not reported here, so a caller that needs it must check.
        std::string name;
        if (!value(j, key, name, ctx)) return -1;
        int i = (out_.*lookup)(name);
        if (i < 0) fail(ctx.member(key), std::string("no ") + what + " \"" + name + "\"");
        return i;
    }

    void readBones(const Json& j) {
        if (!j.contains("bones")) return fail(root_, "a skeleton needs \"bones\"");
        ReadContext ctx = root_.member("bones");
        const Json& bones = j["bones"];
        if (!bones.is_array() || bones.empty()) return fail(ctx, "expected an array of at least one bone");
        for (size_t i = 0; i < bones.size(); ++i) {
            ReadContext bc = ctx.element(i);
            const Json& b = bones[i];
            // Skipping an item shifts the indices of those after it. That does no harm, since
            // object() has already recorded a failure and the result will be dropped.
            if (!object(b, bc, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"})) continue;
            BoneData bone;
            if (!value(b, "name", bone.name, bc) || bone.name.empty()) fail(bc, "a bone needs a name");
            // Must run before the push_back below, or the bone would find itself.
            if (out_.findBone(bone.name) >= 0) fail(bc.member("name"), "a second bone \"" + bone.name + "\"");
            // Only bones already pushed can be found, so a bone that names itself as parent fails
            // too. Skeleton::updateWorldTransform relies on this order when it reads the parent's
            // matrix.
            if (b.contains("parent"))  // parents come first, which also rules out cycles
                bone.parent = reference(b, "parent", bc, "earlier bone", &SkeletonData::findBone);
            number(b, "x", bone.x, bc);
            number(b, "y", bone.y, bc);
            number(b, "rotation", bone.rotation, bc);
            number(b, "scaleX", bone.scaleX, bc);
            number(b, "scaleY", bone.scaleY, bc);
            out_.bones.push_back(std::move(bone));
        }
    }

    void readAttachments(const Json& j) {
        if (!j.contains("attachments")) return;
        ReadContext ctx = root_.member("attachments");
        const Json& all = j["attachments"];
        if (!map(all, ctx)) return;
        // The names are keys of one JSON object and so cannot repeat, which is why there is no
        // duplicate check as for bones and slots.
        for (auto it = all.begin(); it != all.end(); ++it) {
            ReadContext ac = ctx.member(it.key());
            const Json& a = it.value();
            if (!object(a, ac, {"art", "shapes", "x", "y", "rotation", "scale", "scaleX", "scaleY"}))
                continue;
            AttachmentData att;
            att.name = it.key();
            // The two flags are equal when both keys are given and when neither is, so one test
            // covers both mistakes.
            if (a.contains("shapes") == a.contains("art")) {
                fail(ac, "an attachment needs either \"art\" (a resource) or \"shapes\"");
            } else if (a.contains("shapes")) {
                std::vector<std::string> errors;
                std::shared_ptr<VectorArt> art =
                    buildVectorArt({{"shapes", a["shapes"]}}, ac.where(), errors);
                for (auto& e : errors) root_.errors->push_back(e);
                ok_ = ok_ && errors.empty();
                // inlineArt keeps the shapes alive and vectorArt is a plain pointer to the same
                // object. For "art", only the path is stored here; loadSkeletonData fills in the
                // pointer later.
                att.inlineArt = art;
                att.vectorArt = art.get();
            } else if (!value(a, "art", att.art, ac) || att.art.empty()) {
                fail(ac.member("art"), "expected a vector-art resource path");
            }
            number(a, "x", att.x, ac);
            number(a, "y", att.y, ac);
            number(a, "rotation", att.rotation, ac);
            float uniform = 1;
            // The uniform scale goes in first so that the single axes can override it: "scale": 2
            // with "scaleY": 3 gives scaleX 2 and scaleY 3.
            if (number(a, "scale", uniform, ac)) att.scaleX = att.scaleY = uniform;
            number(a, "scaleX", att.scaleX, ac);
            number(a, "scaleY", att.scaleY, ac);
            out_.attachments.push_back(std::move(att));
        }
    }

    void readSlots(const Json& j) {
        if (!j.contains("slots")) return;
        ReadContext ctx = root_.member("slots");
        const Json& slots = j["slots"];
        if (!slots.is_array()) return fail(ctx, "expected an array of slots");
        for (size_t i = 0; i < slots.size(); ++i) {
            ReadContext sc = ctx.element(i);
            const Json& s = slots[i];
            if (!object(s, sc, {"name", "bone", "color", "attachment"})) continue;
            SlotData slot;
            if (!value(s, "name", slot.name, sc) || slot.name.empty()) fail(sc, "a slot needs a name");
            if (out_.findSlot(slot.name) >= 0) fail(sc.member("name"), "a second slot \"" + slot.name + "\"");
            if (!s.contains("bone")) fail(sc, "a slot needs a \"bone\"");
            // Bone 0 stands in only after an error was recorded, for a missing, unreadable or
            // unknown bone, so the substitute never reaches a finished skeleton.
            slot.bone = std::max(0, reference(s, "bone", sc, "bone", &SkeletonData::findBone));
            value(s, "color", slot.color, sc);
            // An explicit null counts the same as no key: the slot keeps its default attachment
            // and nothing is reported.
            if (s.contains("attachment") && !s["attachment"].is_null())
                slot.attachment = reference(s, "attachment", sc, "attachment", &SkeletonData::findAttachment);
            out_.slots.push_back(std::move(slot));
        }
    }

    void readSkins(const Json& j) {
        if (!j.contains("skins")) return;
        ReadContext ctx = root_.member("skins");
        const Json& all = j["skins"];
        if (!map(all, ctx)) return;
        for (auto it = all.begin(); it != all.end(); ++it) {
            ReadContext kc = ctx.member(it.key());
            SkinData skin;
            skin.name = it.key();
            if (!it.value().is_object()) {
                fail(kc, "expected {\"slot\": colour, ...}");
                continue;
            }
            // A skin lists only the slots it recolours. Skeleton::setSkin gives the remaining ones
            // their authored colours.
            for (auto s = it.value().begin(); s != it.value().end(); ++s) {
                ReadContext sc = kc.member(s.key());
                int slot = out_.findSlot(s.key());
                Color c;
                if (slot < 0)
                    fail(sc, "no slot \"" + s.key() + "\"");
                else if (!FieldCodec<Color>::read(c, s.value(), sc))
                    ok_ = false;
                else
                    skin.slotColors.emplace_back(slot, c);
            }
            out_.skins.push_back(std::move(skin));
        }
    }

    // Keys of one timeline: {"time": t, <value keys>, "curve": name}, times in order.
    template <class V, class ReadValue>
    void readKeys(const Json& j, const ReadContext& ctx, std::initializer_list<std::string_view> valueKeys,
                  std::vector<SkeletonKey<V>>& out, float& lastTime, ReadValue readValue) {
        if (!j.is_array() || j.empty()) return fail(ctx, "expected an array of keys");
        // Each timeline kind allows its own value keys besides these two; everything else in a key
        // object is reported as unknown.
        std::vector<std::string_view> keys{"time", "curve"};
        keys.insert(keys.end(), valueKeys.begin(), valueKeys.end());
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext kc = ctx.element(i);
            const Json& k = j[i];
            if (!k.is_object()) {
                fail(kc, "expected a key object, found " + jsonTypeName(k));
                continue;
            }
            for (auto it = k.begin(); it != k.end(); ++it)
                if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                    fail(kc.member(it.key()), "unknown key \"" + it.key() + "\"");
            SkeletonKey<V> key;
            number(k, "time", key.time, kc);
            // Sampling searches the keys by time and needs them sorted. Times 0, 0.4, 0.2 fail at
            // the third key, while equal times pass; for attachments the later of two equal keys
            // then wins in applyAnimation.
            if (key.time < 0 || (!out.empty() && key.time < out.back().time))
                fail(kc.member("time"), "key times must be 0 or more and in order");
            value(k, "curve", key.curve, kc);
            readValue(k, kc, key.value);
            // lastTime is shared by all timelines and events of one animation, and becomes its
            // default duration.
            lastTime = std::max(lastTime, key.time);
            out.push_back(std::move(key));
        }
    }

    void readAnimations(const Json& j) {
        if (!j.contains("animations")) return;
        ReadContext ctx = root_.member("animations");
        const Json& all = j["animations"];
        if (!map(all, ctx)) return;
        for (auto it = all.begin(); it != all.end(); ++it) {
            ReadContext ac = ctx.member(it.key());
            const Json& a = it.value();
            if (!object(a, ac, {"duration", "bones", "slots", "events"})) continue;
            SkeletonAnimationData anim;
            anim.name = it.key();
            float last = 0;
            if (a.contains("bones")) readBoneTimelines(a["bones"], ac.member("bones"), anim, last);
            if (a.contains("slots")) readSlotTimelines(a["slots"], ac.member("slots"), anim, last);
            if (a.contains("events")) readEvents(a["events"], ac.member("events"), anim, last);
            // The latest key or event sets the duration unless the file gives one. With a last key
            // at 1.2 the duration is 1.2, and "duration": 2 makes it 2. number() leaves the field
            // alone when the key is absent.
            anim.duration = last;
            if (number(a, "duration", anim.duration, ac) && anim.duration < 0)
                fail(ac.member("duration"), "must be 0 or more");
            out_.animations.push_back(std::move(anim));
        }
    }

    void readBoneTimelines(const Json& j, const ReadContext& ctx, SkeletonAnimationData& anim, float& last) {
        if (!map(j, ctx)) return;
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext bc = ctx.member(it.key());
            BoneTimeline t;
            t.bone = out_.findBone(it.key());
            // An unknown bone does not end the entry: its keys are still read so that their errors
            // show up too, and the timeline is dropped at the end of the loop.
            if (t.bone < 0) fail(bc, "no bone \"" + it.key() + "\"");
            if (!object(it.value(), bc, {"rotate", "translate", "scale"})) continue;
            const Json& b = it.value();
            // Builds a key reader whose missing components fall back to the neutral value: 0 for
            // translation, which is added to the setup pose, and 1 for scale, which multiplies it.
            // A scale key with only "x": 2 reads as (2, 1).
            auto readVec = [this](Vec2 fallback) {
                return [this, fallback](const Json& k, const ReadContext& kc, Vec2& v) {
                    v = fallback;
                    number(k, "x", v.x, kc);
                    number(k, "y", v.y, kc);
                };
            };
            if (b.contains("rotate"))
                readKeys(
                    b["rotate"], bc.member("rotate"), {"angle"}, t.rotate, last,
                    [this](const Json& k, const ReadContext& kc, float& v) { number(k, "angle", v, kc); });
            if (b.contains("translate"))
                readKeys(b["translate"], bc.member("translate"), {"x", "y"}, t.translate, last,
                         readVec({0, 0}));
            if (b.contains("scale"))
                readKeys(b["scale"], bc.member("scale"), {"x", "y"}, t.scale, last, readVec({1, 1}));
            if (t.bone >= 0) anim.bones.push_back(std::move(t));
        }
    }

    void readSlotTimelines(const Json& j, const ReadContext& ctx, SkeletonAnimationData& anim, float& last) {
        if (!map(j, ctx)) return;
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext sc = ctx.member(it.key());
            SlotTimeline t;
            t.slot = out_.findSlot(it.key());
            if (t.slot < 0) fail(sc, "no slot \"" + it.key() + "\"");
            if (!object(it.value(), sc, {"color", "attachment"})) continue;
            const Json& s = it.value();
            if (s.contains("color"))
                readKeys(s["color"], sc.member("color"), {"color"}, t.color, last,
                         [this](const Json& k, const ReadContext& kc, Color& c) {
                             // Colour is required because it replaces the setup colour outright,
                             // so there is no neutral value to fall back on.
                             if (!value(k, "color", c, kc)) fail(kc, "a colour key needs a \"color\"");
                         });
            if (s.contains("attachment"))
                readKeys(s["attachment"], sc.member("attachment"), {"name"}, t.attachment, last,
                         [this](const Json& k, const ReadContext& kc, int& a) {
                             a = -1;  // null hides the slot
                             // A key with no name is treated like null. Drawing skips slots whose
                             // attachment is below 0.
                             if (k.contains("name") && !k["name"].is_null())
                                 a = reference(k, "name", kc, "attachment", &SkeletonData::findAttachment);
                         });
            if (t.slot >= 0) anim.slots.push_back(std::move(t));
        }
    }

    void readEvents(const Json& j, const ReadContext& ctx, SkeletonAnimationData& anim, float& last) {
        if (!j.is_array()) return fail(ctx, "expected an array of events");
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext ec = ctx.element(i);
            if (!object(j[i], ec, {"time", "name"})) continue;
            SkeletonEventKey e;
            number(j[i], "time", e.time, ec);
            if (e.time < 0) fail(ec.member("time"), "must be 0 or more");
            if (!value(j[i], "name", e.name, ec) || e.name.empty()) fail(ec, "an event needs a name");
            // Events stretch the default duration as well, so an event after the last key still
            // lies within it.
            last = std::max(last, e.time);
            anim.events.push_back(std::move(e));
        }
        // Unlike timeline keys, events may be written in any order. The stable sort keeps events
        // with equal times in the order the author wrote them.
        std::stable_sort(
            anim.events.begin(), anim.events.end(),
            [](const SkeletonEventKey& a, const SkeletonEventKey& b) { return a.time < b.time; });
    }

    SkeletonData& out_;
    ReadContext root_;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<SkeletonData> parseSkeletonData(const Json& json, const std::string& source,
                                                std::vector<std::string>& errors) {
    auto data = std::make_unique<SkeletonData>();
    data->source = source;
    ReadContext ctx;
    ctx.file = source;
    ctx.errors = &errors;
    // The caller's list may already hold errors, so only growth during this call counts. The count
    // also catches errors that were added without clearing ok_.
    size_t before = errors.size();
    bool ok = SkeletonReader(*data, ctx).read(json);
    if (!ok || errors.size() != before) return nullptr;
    return data;
}

const SkeletonData& loadSkeletonData(const std::string& resourcePath) {
    // Entries are never removed, and each skeleton sits behind its own pointer, so returned
    // references stay valid as the map grows. Skeleton and the components keep such pointers.
    static std::map<std::string, std::unique_ptr<SkeletonData>, std::less<>> cache;
    auto it = cache.find(resourcePath);
    if (it != cache.end()) return *it->second;

    std::unique_ptr<SkeletonData> data;
    std::string error;
    // While parsing, the file path serves as the source, so that errors point to the file. It is
    // replaced by the resource path below.
    std::string file = resources().filePath(resourcePath);
    if (auto json = resources().loadJson(resourcePath, &error)) {
        std::vector<std::string> errors;
        data = parseSkeletonData(*json, file, errors);
        for (auto& e : errors) log::error(e);
    } else {
        log::error("skeleton " + resourcePath + ": " + error);
    }
    if (data) {
        // Inline shapes already have their pointer from the reader; only art named by path is
        // loaded here.
        for (auto& a : data->attachments)
            if (!a.inlineArt) a.vectorArt = loadVectorArt(a.art);
    } else {
        data = std::make_unique<SkeletonData>();  // draws nothing, knows no animation
    }
    data->source = resourcePath;
    // A failed load is cached too, as the empty skeleton, so a broken file is read and reported
    // once and not on every request.
    return *cache.emplace(resourcePath, std::move(data)).first->second;
}

}  // namespace ink
