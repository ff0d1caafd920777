// A call to a named operation of a component, authored in templates:
//   {"component": "GameController", "method": "BtnSkip", "arg": "skip_level"}
// with an optional "target": {"ref": "Path"}; without a target the first live
// component of that type in the current scene receives the call.
#pragma once

#include <string>

#include "platform/core/registry.h"

namespace ink {

struct MethodCall {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    Json arg;  // null: no argument

    bool empty() const { return method.empty(); }
    // Logs an error naming the call when it cannot be made; returns whether it ran.
    bool invoke() const;
};

template <>
struct FieldCodec<MethodCall> {
    static bool read(MethodCall& v, const Json& j, ReadContext& ctx);
    static Json write(const MethodCall& v, const WriteContext& ctx);
    static void copy(MethodCall& d, const MethodCall& s, const CopyContext& ctx);
};

}  // namespace ink
