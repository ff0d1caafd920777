// Timed routines: coroutines owned by a component that wait in scaled game
// time, real time, for a condition or a frame. Written as
//   Routine delayShowWin() { co_await waitSeconds(0.8f); ... }
// and started with Component::startRoutine. They stop with their component, or
// when its object is deactivated or removed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace ink {

struct RoutineWait {
    enum class Kind { None, NextFrame, ScaledSeconds, RealSeconds, Until };
    Kind kind = Kind::None;
    double seconds = 0;     // scaled: seconds left; real: the length of the wait
    double realWakeAt = 0;  // real: the real time to wake at, set when the wait begins
    std::function<bool()> condition;
};

// Names one started routine so it can be stopped on its own; 0 is none.
using RoutineId = std::uint64_t;

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of scaled game time (stands still while the time scale is 0).
inline detail::WaitAwaiter waitSeconds(double seconds) {
    return {{RoutineWait::Kind::ScaledSeconds, seconds, 0, {}}};
}
// Waits this many seconds of real time, whatever the time scale.
inline detail::WaitAwaiter waitRealSeconds(double seconds) {
    return {{RoutineWait::Kind::RealSeconds, seconds, 0, {}}};
}
// Waits until the condition holds; checked once a frame. A condition owning what
// it captures (a shared_ptr, a string) is named before the co_await:
//   auto done = [request] { return request->isDone(); };
//   co_await waitUntil(done);
// GCC 12 destroys such a lambda twice when it is written inside the co_await.
template <class Condition>
detail::WaitAwaiter waitUntil(Condition&& condition) {
    static_assert(std::is_lvalue_reference_v<Condition> ||
                      std::is_trivially_destructible_v<std::remove_cvref_t<Condition>>,
                  "name a condition that owns its captures before the co_await (see waitUntil in routine.h)");
    return {{RoutineWait::Kind::Until, 0, 0, std::function<bool()>(std::forward<Condition>(condition))}};
}
inline detail::WaitAwaiter nextFrame() {
    return {{RoutineWait::Kind::NextFrame, 0, 0, {}}};
}

}  // namespace ink
