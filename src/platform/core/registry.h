// The component registry: each component type is registered once by name with
// its field list, and that one list drives loading from JSON, copying when a
// template is instantiated, and writing back out.
//
//   static void describe(ComponentFields& f) { Base::describe(f); f.field("speed", &Rock::speed); }
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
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

template <class S>
class FieldList;

template <class S>
concept DescribedStruct = std::is_class_v<S> && requires(FieldList<S>& f) {
    S::describe(f);
};

struct FieldInfo {
    std::string name;
    std::function<bool(void* owner, const Json&, ReadContext&)> read;
    std::function<Json(const void* owner, const WriteContext&)> write;
    std::function<void(void* dst, const void* src, const CopyContext&)> copy;
};

// An operation a template can call by name (buttons, animation events): no
// argument, or one string, integer, number or boolean.
struct MethodInfo {
    std::string name;
    std::function<bool(void* owner, const Json& arg, std::string& why)> invoke;
};

template <class Owner>
class FieldList {
  public:
    template <class C>
    FieldList& method(std::string name, void (C::*fn)()) {
        methods_.push_back({std::move(name), [fn](void* o, const Json&, std::string&) {
                                (self<C>(o)->*fn)();
                                return true;
                            }});
        return *this;
    }
    template <class C, class A>
    FieldList& method(std::string name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        methods_.push_back({std::move(name), [fn](void* o, const Json& j, std::string& why) {
                                Arg value{};
                                std::vector<std::string> errors;
                                ReadContext ctx;
                                ctx.errors = &errors;
                                ctx.path = "argument";
                                if (!FieldCodec<Arg>::read(value, j, ctx)) {
                                    why = errors.empty() ? "bad argument" : errors.front();
                                    return false;
                                }
                                (self<C>(o)->*fn)(value);
                                return true;
                            }});
        return *this;
    }
    const std::vector<MethodInfo>& methods() const { return methods_; }

    template <class C, class V>
    FieldList& field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, Owner> || std::is_same_v<C, Owner> || std::is_base_of_v<Owner, C>);
        FieldInfo info;
        info.name = std::move(name);
        info.read = [member](void* o, const Json& j, ReadContext& ctx) {
            return FieldCodec<V>::read(self<C>(o)->*member, j, ctx);
        };
        info.write = [member](const void* o, const WriteContext& ctx) {
            return FieldCodec<V>::write(self<C>(const_cast<void*>(o))->*member, ctx);
        };
        info.copy = [member](void* d, const void* s, const CopyContext& ctx) {
            FieldCodec<V>::copy(self<C>(d)->*member, self<C>(const_cast<void*>(s))->*member, ctx);
        };
        fields_.push_back(std::move(info));
        return *this;
    }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    const FieldInfo* find(std::string_view name) const {
        for (auto& f : fields_)
            if (f.name == name) return &f;
        return nullptr;
    }

  private:
    template <class C>
    static C* self(void* o) {
        return static_cast<C*>(static_cast<Owner*>(o));
    }
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
};

using ComponentFields = FieldList<Component>;

// Reads every member of `j` into `owner` through `fields`; unknown members are errors.
bool readFields(const std::vector<FieldInfo>& fields, void* owner, const Json& j, ReadContext& ctx,
                std::span<const std::string_view> reservedKeys = {});
Json writeFields(const std::vector<FieldInfo>& fields, const void* owner, const WriteContext& ctx);
void copyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const CopyContext& ctx);

class ComponentType {
  public:
    std::string name;
    std::type_index typeId = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    unsigned callbacks = 0;
    ComponentFields fields;
};

class ComponentRegistry {
  public:
    static ComponentRegistry& instance();

    template <class T>
    const ComponentType& add(std::string name) {
        auto type = std::make_unique<ComponentType>();
        type->name = std::move(name);
        type->typeId = typeid(T);
        type->create = [] { return std::unique_ptr<Component>(new T()); };
        type->callbacks = callbackBitsOf<T>();
        if constexpr (requires(ComponentFields & f) { T::describe(f); }) T::describe(type->fields);
        return insert(std::move(type));
    }
    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index id) const;
    std::vector<std::string> names() const;

  private:
    const ComponentType& insert(std::unique_ptr<ComponentType> type);
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
};

// ---------------------------------------------------------------------------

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

template <DescribedStruct S>
struct FieldCodec<S> {
    static const FieldList<S>& list() {
        static const FieldList<S> fields = [] {
            FieldList<S> f;
            S::describe(f);
            return f;
        }();
        return fields;
    }
    static bool read(S& v, const Json& j, ReadContext& ctx) {
        if (!j.is_object()) return ctx.error("expected an object, found " + jsonTypeName(j)), false;
        return readFields(list().fields(), &v, j, ctx);
    }
    static Json write(const S& v, const WriteContext& ctx) { return writeFields(list().fields(), &v, ctx); }
    static void copy(S& d, const S& s, const CopyContext& ctx) { copyFields(list().fields(), &d, &s, ctx); }
};

// Calls a registered operation of a component by name; false (with why) when
// the type has no such operation or the argument does not fit.
bool invokeMethod(Component& target, std::string_view method, const Json& arg, std::string* why = nullptr);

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
