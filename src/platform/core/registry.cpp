/*
 * Moves field values between JSON and objects through their field lists, and keeps the table of
 * registered component types. insert fills two indexes: the one by name owns the types, the one by
 * type id points at the same entries. Lookups, type names in messages and calls of operations by
 * name all rest on these.
 */
#include "platform/core/registry.h"

#include "platform/core/log.h"

namespace ink {

bool readFields(const std::vector<FieldInfo>& fields, void* owner, const Json& j, ReadContext& ctx,
                std::span<const std::string_view> reservedKeys) {
    // A bad member clears ok but does not end the loop, so one pass reports the errors of all
    // members.
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool reserved = false;
        for (auto r : reservedKeys) reserved = reserved || r == key;
        if (reserved) continue;
        ReadContext sub = ctx.member(key);
        const FieldInfo* f = nullptr;
        // Runs to the end without a break, so the last of several fields with one name is used.
        for (auto& candidate : fields)
            if (candidate.name == key) f = &candidate;
        if (!f) {
            sub.error("unknown field \"" + key + "\"");
            ok = false;
            continue;
        }
        if (!sub.scope.owner) {
            // A field read a second time (two entries patching one component) replaces the
            // first value, and with it the references that pointed into it.
            sub.scope = {owner, f};
            if (sub.refs) std::erase_if(*sub.refs, [&](const PendingRef& r) { return r.scope == sub.scope; });
        }
        // The read stands left of && so that it still runs after an earlier member has failed.
        ok = f->read(owner, it.value(), sub) && ok;
    }
    return ok;
}

Json writeFields(const std::vector<FieldInfo>& fields, const void* owner, const WriteContext& ctx) {
    Json out = Json::object();
    for (auto& f : fields) out[f.name] = f.write(owner, ctx);
    return out;
}

// Both pointers are cast unchecked to the list's owner type, so each must point to an object of
// that type.
void copyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const CopyContext& ctx) {
    for (auto& f : fields) f.copy(dst, src, ctx);
}

bool invokeMethod(Component& target, std::string_view method, const Json& arg, std::string* why) {
    const ComponentType* type = target.type();
    std::string reason;
    if (!type) {
        reason = "component is not registered";
    } else {
        for (auto& m : type->fields.methods())
            if (m.name == method) {
                // The pointer passed must be a Component*, since invoke casts the void* back to
                // exactly that. The first operation with the name decides, even when it refuses
                // the argument.
                if (m.invoke(&target, arg, reason)) return true;
                break;
            }
        if (reason.empty()) reason = type->name + " has no operation \"" + std::string(method) + "\"";
    }
    if (why) *why = reason;
    return false;
}

std::string componentTypeName(const std::type_info& info) {
    if (auto* t = ComponentRegistry::instance().find(std::type_index(info))) return t->name;
    return info.name();
}

ComponentRegistry& ComponentRegistry::instance() {
    static ComponentRegistry registry;
    return registry;
}

// When the name is taken, the new type is discarded and the caller gets the entry that came first.
const ComponentType& ComponentRegistry::insert(std::unique_ptr<ComponentType> type) {
    auto existing = byName_.find(type->name);
    if (existing != byName_.end()) {
        // Registering the same type twice is harmless; two types under one name is a mistake.
        if (existing->second->typeId != type->typeId)
            log::error("component type name \"" + type->name + "\" is already taken by another type");
        return *existing->second;
    }
    type->engine = addingEngineTypes_;
    // Slots start at 1 because 0 marks an unregistered type. From 256 on, Component::as falls back
    // to a plain dynamic_cast.
    type->castSlot = nextCastSlot_++;
    // Taken before the move below. The entry itself stays in place on the heap, so the pointer in
    // byType_ remains valid as the maps grow.
    const ComponentType* raw = type.get();
    byType_[raw->typeId] = raw;
    byName_.emplace(raw->name, std::move(type));
    return *raw;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::find(std::type_index id) const {
    auto it = byType_.find(id);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [name, _] : byName_) out.push_back(name);
    return out;
}

const ComponentType* componentTypeOf(const std::type_info& info) {
    return ComponentRegistry::instance().find(std::type_index(info));
}

}  // namespace ink
