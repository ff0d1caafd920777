/*
 * Turns an authored call into a run of a component's operation, and reads, writes and copies such
 * calls as fields. Reading checks the component type and method name against the registry, so a
 * bad name is reported there; invoke looks the type up again, picks a receiver and hands the
 * argument to invokeMethod. An empty call is written as null and reads back empty.
 */
#include "platform/core/method_call.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace ink {

namespace {
// Depth first, an object's own components before its children. An inactive object rules out its
// whole subtree.
Component* findLiveOfType(GameObject& o, const ComponentType& type) {
    if (!o.activeInHierarchy()) return nullptr;
    for (auto& c : o.components())
        if (c->type() == &type && c->isLive()) return c.get();
    for (auto& ch : o.children())
        if (auto* c = findLiveOfType(*ch, type)) return c;
    return nullptr;
}
}  // namespace

bool MethodCall::invoke() const {
    // Without a method this returns false and logs nothing, even when a component is named.
    if (empty()) return false;
    const ComponentType* type = ComponentRegistry::instance().find(component);
    std::string what = component + "." + method;
    if (!type) {
        log::error("call " + what + ": unknown component type");
        return false;
    }
    Component* receiver = nullptr;
    // The scene is searched only when the reference holds no pointer. If get() is null while the
    // raw pointer is set, the call ends in "no receiver" and reaches no other object.
    if (GameObject* o = target.get()) {
        for (auto& c : o->components())
            if (c->type() == type) receiver = c.get();
    } else if (!target.rawPointer() && Engine::exists()) {
        for (auto& root : currentScene().roots())
            if ((receiver = findLiveOfType(*root, *type))) break;
    }
    if (!receiver) {
        log::error("call " + what + ": no receiver");
        return false;
    }
    std::string why;
    if (!invokeMethod(*receiver, method, arg, &why)) {
        log::error("call " + what + ": " + why);
        return false;
    }
    return true;
}

bool FieldCodec<MethodCall>::read(MethodCall& v, const Json& j, ReadContext& ctx) {
    v = {};
    if (j.is_null()) return true;
    if (!j.is_object())
        return ctx.error("expected a call {\"component\", \"method\"}, found " + jsonTypeName(j)), false;
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        ReadContext sub = ctx.member(k);
        if (k == "target") {
            // The read stands left of && so that it runs after an earlier failure too, and one
            // pass reports every bad member.
            ok = FieldCodec<Ref<GameObject>>::read(v.target, it.value(), sub) && ok;
        } else if (k == "component") {
            ok = FieldCodec<std::string>::read(v.component, it.value(), sub) && ok;
        } else if (k == "method") {
            ok = FieldCodec<std::string>::read(v.method, it.value(), sub) && ok;
        } else if (k == "arg") {
            v.arg = it.value();
        } else {
            sub.error("unknown key \"" + k + "\"");
            ok = false;
        }
    }
    // From here on checks run only while nothing has failed: with "methd" typed for "method", the
    // unknown key is reported but not a missing method as well.
    if (ok && v.component.empty()) ctx.error("a call needs a \"component\""), ok = false;
    if (ok && v.method.empty()) ctx.error("a call needs a \"method\""), ok = false;
    if (ok) {
        const ComponentType* type = ComponentRegistry::instance().find(v.component);
        if (!type) {
            ctx.member("component").error("unknown component type \"" + v.component + "\"");
            ok = false;
        } else {
            bool found = false;
            for (auto& m : type->fields.methods()) found = found || m.name == v.method;
            if (!found) {
                ctx.member("method").error(v.component + " has no operation \"" + v.method + "\"");
                ok = false;
            }
        }
    }
    return ok;
}

Json FieldCodec<MethodCall>::write(const MethodCall& v, const WriteContext& ctx) {
    if (v.empty()) return nullptr;
    Json j = Json::object();
    if (v.target) j["target"] = writeRef(v.target.get(), ctx);
    j["component"] = v.component;
    j["method"] = v.method;
    if (!v.arg.is_null()) j["arg"] = v.arg;
    return j;
}

void FieldCodec<MethodCall>::copy(MethodCall& d, const MethodCall& s, const CopyContext& ctx) {
    d = s;
    // Must follow the assignment, which would overwrite the remapped target with the source's.
    d.target = ctx.remap(s.target.get());
}

}  // namespace ink
