// The component registry: each component type is registered once by name with
// its field list, and that one list drives loading from JSON, copying when a
// template is instantiated, and writing back out.
//
//   static void describe(ComponentFields& f) { Base::describe(f); f.field("speed", &Rock::speed); }
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/field_codec.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

namespace ink {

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
    bool engine = false;    // an engine building block (bodies, renderers, widgets), not a game rule
    unsigned castSlot = 0;  // its own slot in the memos of Component::as, never reused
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
    // While set, new types are marked as the engine's own, so tools can tell a
    // level's rules from its building blocks.
    void setAddingEngineTypes(bool on) { addingEngineTypes_ = on; }

  private:
    const ComponentType& insert(std::unique_ptr<ComponentType> type);
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
    bool addingEngineTypes_ = false;
    unsigned nextCastSlot_ = 1;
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

}  // namespace ink
