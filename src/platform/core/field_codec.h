// How each kind of field value is read from JSON, written back and copied when a
// template is instantiated (FieldCodec), with the contexts those steps share:
// where an error is, references waiting for their tree, the copy's remapping.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/object.h"

namespace ink {

// Which top-level field of which owner a pending reference writes into; reading
// that field again drops the references of the earlier read (their slots are gone).
struct RefScope {
    const void* owner = nullptr;
    const void* field = nullptr;
    bool operator==(const RefScope&) const = default;
};

// A reference read from a file, resolved once the whole tree is built.
struct PendingRef {
    std::string target;  // "A/B" relative to the template root, "." for the root, "#id"
    std::string where;   // file and path of the field, for errors
    std::function<bool(GameObject* found, std::string& why)> assign;
    RefScope scope;
};

struct ReadContext {
    std::string file;
    std::string path;  // JSON path of the value being read
    std::vector<std::string>* errors = nullptr;
    std::vector<PendingRef>* refs = nullptr;
    RefScope scope;

    void error(std::string_view what) const;
    // "file: path", or just the file for the document itself.
    std::string where() const { return path.empty() ? file : file + ": " + path; }
    // Queues a reference to resolve once the tree is complete.
    void addRef(std::string target, std::function<bool(GameObject*, std::string&)> assign) const;
    // A child context for a member or element.
    ReadContext member(std::string_view name) const;
    ReadContext element(size_t index) const;
};

struct WriteContext {
    const GameObject* root = nullptr;
};

// Maps the objects and components of a copied tree to their copies; anything
// outside the copied tree maps to itself.
struct CopyContext {
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
    GameObject* remap(GameObject* o) const;
    Component* remap(Component* c) const;
};

// --- codecs per value type -----------------------------------------------

template <class V, class = void>
struct FieldCodec;

// Enums read as a name or a number when enumNames(E{}) is declared next to the enum.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { enumNames(e) } -> std::convertible_to<std::span<const char* const>>;
};

std::string jsonTypeName(const Json& j);

template <>
struct FieldCodec<bool> {
    static bool read(bool& v, const Json& j, ReadContext& ctx) {
        if (!j.is_boolean()) return ctx.error("expected a boolean, found " + jsonTypeName(j)), false;
        v = j.get<bool>();
        return true;
    }
    static Json write(const bool& v, const WriteContext&) { return v; }
    static void copy(bool& d, const bool& s, const CopyContext&) { d = s; }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static bool read(I& v, const Json& j, ReadContext& ctx) {
        using Limits = std::numeric_limits<I>;
        bool fits = false;
        if (j.is_number_unsigned()) {
            fits = j.get<unsigned long long>() <= static_cast<unsigned long long>(Limits::max());
        } else if (j.is_number_integer()) {
            long long n = j.get<long long>();
            fits = std::is_signed_v<I> && n >= static_cast<long long>(Limits::min());
        } else if (j.is_number_float() && j.get<double>() == std::trunc(j.get<double>())) {
            double d = j.get<double>();
            fits = d >= static_cast<double>(Limits::min()) && d <= static_cast<double>(Limits::max());
        } else {
            return ctx.error("expected an integer, found " + jsonTypeName(j)), false;
        }
        if (!fits) return ctx.error("integer " + jsonExcerpt(j) + " is out of range"), false;
        v = j.is_number_float() ? static_cast<I>(j.get<double>()) : j.get<I>();
        return true;
    }
    static Json write(const I& v, const WriteContext&) { return v; }
    static void copy(I& d, const I& s, const CopyContext&) { d = s; }
};

// No authored quantity of the game comes near this; a bigger one (or 1e308, which is
// infinite as a float) is a broken file that would trip the physics engine.
inline constexpr double kMaxAuthoredNumber = 1e6;
// Checks one authored number against kMaxAuthoredNumber, or a tighter bound.
bool readBoundedNumber(double& out, const Json& j, ReadContext& ctx, double bound = kMaxAuthoredNumber);

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static bool read(F& v, const Json& j, ReadContext& ctx) {
        double d = 0;
        if (!readBoundedNumber(d, j, ctx)) return false;
        v = static_cast<F>(d);
        return true;
    }
    static Json write(const F& v, const WriteContext&) { return v; }
    static void copy(F& d, const F& s, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static bool read(std::string& v, const Json& j, ReadContext& ctx) {
        if (!j.is_string()) return ctx.error("expected a string, found " + jsonTypeName(j)), false;
        v = j.get<std::string>();
        return true;
    }
    static Json write(const std::string& v, const WriteContext&) { return v; }
    static void copy(std::string& d, const std::string& s, const CopyContext&) { d = s; }
};

// Vectors and colours are arrays of numbers: [x, y], [x, y, z], [r, g, b, a] (a optional),
// or a colour as "#rrggbb" / "#rrggbbaa".
bool readFloats(float* out, size_t minCount, size_t maxCount, const Json& j, ReadContext& ctx,
                double bound = kMaxAuthoredNumber);

template <>
struct FieldCodec<Vec2> {
    static bool read(Vec2& v, const Json& j, ReadContext& ctx) { return readFloats(&v.x, 2, 2, j, ctx); }
    static Json write(const Vec2& v, const WriteContext&) { return Json::array({v.x, v.y}); }
    static void copy(Vec2& d, const Vec2& s, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Vec3> {
    static bool read(Vec3& v, const Json& j, ReadContext& ctx) {
        float f[3] = {0, 0, 0};
        if (!readFloats(f, 2, 3, j, ctx)) return false;
        v = {f[0], f[1], f[2]};
        return true;
    }
    static Json write(const Vec3& v, const WriteContext&) { return Json::array({v.x, v.y, v.z}); }
    static void copy(Vec3& d, const Vec3& s, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Color> {
    static bool read(Color& v, const Json& j, ReadContext& ctx);
    static Json write(const Color& v, const WriteContext&);
    static void copy(Color& d, const Color& s, const CopyContext&) { d = s; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool read(E& v, const Json& j, ReadContext& ctx) {
        if constexpr (NamedEnum<E>) {
            if (j.is_string()) {
                auto names = enumNames(E{});
                for (size_t i = 0; i < names.size(); ++i)
                    if (j.get<std::string>() == names[i]) {
                        v = static_cast<E>(i);
                        return true;
                    }
                std::string known;
                for (auto* n : names) known += std::string(known.empty() ? "" : ", ") + n;
                return ctx.error("unknown value \"" + j.get<std::string>() + "\" (one of " + known + ")"),
                       false;
            }
        }
        if (!j.is_number_integer())
            return ctx.error("expected an enumeration value, found " + jsonTypeName(j)), false;
        if constexpr (NamedEnum<E>) {
            long long n = j.get<long long>();
            if (n < 0 || n >= static_cast<long long>(enumNames(E{}).size()))
                return ctx.error("enumeration value " + jsonExcerpt(j) + " is out of range"), false;
        }
        v = static_cast<E>(j.get<int>());
        return true;
    }
    static Json write(const E& v, const WriteContext&) {
        if constexpr (NamedEnum<E>) {
            auto names = enumNames(E{});
            auto i = static_cast<size_t>(v);
            if (i < names.size()) return names[i];
        }
        return static_cast<int>(v);
    }
    static void copy(E& d, const E& s, const CopyContext&) { d = s; }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static bool read(std::vector<V>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) return ctx.error("expected an array, found " + jsonTypeName(j)), false;
        v.clear();
        v.resize(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext sub = ctx.element(i);
            ok = FieldCodec<V>::read(v[i], j[i], sub) && ok;
        }
        return ok;
    }
    static Json write(const std::vector<V>& v, const WriteContext& ctx) {
        Json out = Json::array();
        for (auto& e : v) out.push_back(FieldCodec<V>::write(e, ctx));
        return out;
    }
    static void copy(std::vector<V>& d, const std::vector<V>& s, const CopyContext& ctx) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<V>::copy(d[i], s[i], ctx);
    }
};

// References: {"ref": "Path/To/Object"} or {"ref": "#id"}; null for none.
bool readRefTarget(const Json& j, ReadContext& ctx, std::string& target);
Json writeRef(const GameObject* target, const WriteContext& ctx);
std::string componentTypeName(const std::type_info& info);

template <>
struct FieldCodec<Ref<GameObject>> {
    static bool read(Ref<GameObject>& v, const Json& j, ReadContext& ctx) {
        v = nullptr;
        std::string target;
        if (!readRefTarget(j, ctx, target)) return false;
        if (target.empty() || !ctx.refs) return true;
        Ref<GameObject>* slot = &v;
        ctx.addRef(target, [slot](GameObject* o, std::string&) {
            *slot = o;
            return true;
        });
        return true;
    }
    static Json write(const Ref<GameObject>& v, const WriteContext& ctx) { return writeRef(v.get(), ctx); }
    static void copy(Ref<GameObject>& d, const Ref<GameObject>& s, const CopyContext& ctx) {
        d = ctx.remap(s.get());
    }
};

template <class T>
concept CompleteType = requires {
    sizeof(T);
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<!std::is_same_v<T, GameObject>>> {
    static_assert(CompleteType<T>,
                  "a Ref<T> field needs the definition of T where describe() is: include its header");
    static_assert(std::is_base_of_v<Component, T>, "Ref<T> fields point at objects or components");
    static bool read(Ref<T>& v, const Json& j, ReadContext& ctx) {
        v = nullptr;
        std::string target;
        if (!readRefTarget(j, ctx, target)) return false;
        if (target.empty() || !ctx.refs) return true;
        Ref<T>* slot = &v;
        ctx.addRef(target, [slot](GameObject* o, std::string& why) {
            T* c = o->getComponent<T>();
            if (!c) {
                why = "object \"" + o->name + "\" has no " + componentTypeName(typeid(T));
                return false;
            }
            *slot = c;
            return true;
        });
        return true;
    }
    static Json write(const Ref<T>& v, const WriteContext& ctx) {
        return writeRef(v ? v->gameObject() : nullptr, ctx);
    }
    static void copy(Ref<T>& d, const Ref<T>& s, const CopyContext& ctx) {
        T* src = s.get();
        d = src ? static_cast<T*>(ctx.remap(src)) : nullptr;
    }
};

}  // namespace ink
