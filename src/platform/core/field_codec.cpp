/*
 * Holds the non-template half of the field codecs: error reporting with a path, checked reading of
 * numbers and colours, and references in both directions. Readers return false after reporting
 * through the context, which carries the place of the value down the JSON tree. A reference is
 * only parsed here; it is queued with addRef and assigned once its tree exists. When a tree is
 * copied, CopyContext redirects pointers inside it to the copies.
 */
#include "platform/core/field_codec.h"

#include <cmath>
#include <cstdio>

namespace ink {

void ReadContext::error(std::string_view what) const {
    if (errors) errors->push_back(where() + ": " + std::string(what));
}

void ReadContext::addRef(std::string target, std::function<bool(GameObject*, std::string&)> assign) const {
    // The place is turned into text now, since this context may be gone when the reference is
    // resolved.
    if (refs) refs->push_back({std::move(target), where(), std::move(assign), scope});
}

ReadContext ReadContext::member(std::string_view name) const {
    ReadContext c = *this;
    // Paths grow from the outside in: member "layers", element 2, member "color" gives
    // "layers[2].color".
    c.path = path.empty() ? std::string(name) : path + "." + std::string(name);
    return c;
}

ReadContext ReadContext::element(size_t index) const {
    ReadContext c = *this;
    c.path = path + "[" + std::to_string(index) + "]";
    return c;
}

GameObject* CopyContext::remap(GameObject* o) const {
    if (!o) return nullptr;
    auto it = objects.find(o);
    // An object that was not copied lies outside the tree, so the copy shares it with the source.
    return it == objects.end() ? o : it->second;
}

Component* CopyContext::remap(Component* c) const {
    if (!c) return nullptr;
    if (auto it = components.find(c); it != components.end()) return it->second;
    // Inside the copy but not copied itself (an unregistered helper): nothing to point at.
    return objects.count(c->gameObject()) ? nullptr : c;
}

std::string jsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

// Writes `out` only on success, so a rejected value leaves the caller's number as it was.
bool readBoundedNumber(double& out, const Json& j, ReadContext& ctx, double bound) {
    if (!j.is_number()) return ctx.error("expected a number, found " + jsonTypeName(j)), false;
    double d = j.get<double>();
    // The finite test is needed beside the bound, because a NaN compares false with everything and
    // would pass the second check.
    if (!std::isfinite(d) || std::fabs(d) > bound) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", bound);
        return ctx.error("expected a finite number from -" + std::string(limit) + " to " + limit +
                         ", found " + jsonExcerpt(j)),
               false;
    }
    out = d;
    return true;
}

// Stops at the first bad element, with the earlier ones already in `out`: [1, "x"] stores the 1
// and then fails. A caller that must keep its old value on failure reads into a local array first,
// as the colour codec does. `out` needs room for maxCount floats.
bool readFloats(float* out, size_t minCount, size_t maxCount, const Json& j, ReadContext& ctx, double bound) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        std::string want = minCount == maxCount
                               ? std::to_string(minCount)
                               : std::to_string(minCount) + " to " + std::to_string(maxCount);
        ctx.error("expected an array of " + want + " numbers, found " + jsonTypeName(j));
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext at = ctx.element(i);
        double d = 0;
        if (!readBoundedNumber(d, j[i], at, bound)) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

bool FieldCodec<Color>::read(Color& v, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length is tested first, so s[0] is never read from an empty string, and it also
        // picks the form. "#ff8000" gives 1, 0.502, 0 and keeps the alpha of 255, which becomes 1.
        bool ok = s.size() >= 7 && s[0] == '#' &&
                  ((s.size() == 7 && std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) ||
                   (s.size() == 9 && std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4));
        if (!ok)
            return ctx.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + s + "\""), false;
        v = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return true;
    }
    // Three numbers leave the last slot at 1, an opaque colour.
    float f[4] = {1, 1, 1, 1};
    if (!readFloats(f, 3, 4, j, ctx)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
}

Json FieldCodec<Color>::write(const Color& v, const WriteContext&) {
    return Json::array({v.r, v.g, v.b, v.a});
}

// On success an empty `target` means no reference, so callers can stop there without queueing
// anything. An authored empty ref therefore becomes ".", the root, to stay distinct from null.
bool readRefTarget(const Json& j, ReadContext& ctx, std::string& target) {
    target.clear();
    if (j.is_null()) return true;
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
        target = j["ref"].get<std::string>();
        // push_back, not `= "."`: GCC 12 at -O3 warns -Wrestrict (falsely) inside that assignment.
        if (target.empty()) target.push_back('.');
        return true;
    }
    ctx.error("expected a reference {\"ref\": \"Path/To/Object\"} or null, found " + jsonTypeName(j));
    return false;
}

Json writeRef(const GameObject* target, const WriteContext& ctx) {
    if (!target) return nullptr;
    if (target == ctx.root) return Json{{"ref", "."}};
    // A path can only lead to objects below the root. Others are written by id, and one without an
    // id is written as null.
    if (ctx.root && !target->isDescendantOf(ctx.root)) {
        if (!target->id.empty()) return Json{{"ref", "#" + target->id}};
        return nullptr;
    }
    return Json{{"ref", target->pathFrom(ctx.root)}};
}

}  // namespace ink
