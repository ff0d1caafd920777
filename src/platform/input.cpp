/*
 * Turns queued pointer and key events into the state a game reads during one frame. beginFrame()
 * clears the previous frame's presses and typed characters, ages the touch, then drains queue_
 * until a pointer event has to wait for the next frame. ScriptedInput holds timed steps, built by
 * add() or parsed by fromJson(), and feed() pushes those that are due into the same queue. feed()
 * therefore has to run before beginFrame() for its events to count in that frame.
 */
#include "platform/input.h"

#include <algorithm>

namespace ink {

namespace keys {
// Tries the name table first, then takes a single printable ASCII character as its own code, so
// "a" gives 97 and "A" gives 65. Matching is case sensitive, and -1 means unknown, which
// fromJson() turns into an error.
int fromName(const std::string& name) {
    static const std::pair<const char*, int> named[] = {
        {"space", Space}, {"return", Return}, {"enter", Return}, {"escape", Escape}, {"backspace", Backspace},
        {"f11", F11},     {"left", Left},     {"right", Right},  {"up", Up},         {"down", Down}};
    for (auto& [n, k] : named)
        if (name == n) return k;
    if (name.size() == 1 && name[0] >= 32 && name[0] < 127) return static_cast<unsigned char>(name[0]);
    return -1;
}
}  // namespace keys

// A tap queued as down and up within one frame takes two calls: the first handles the down and
// stops at the up, the second makes the touch Stationary and then Ended. The call after that
// removes the touch.
void Input::beginFrame() {
    pressed_.clear();
    typed_.clear();
    // The touch of last frame moves on: ended touches disappear, others stand still until moved.
    if (touch_) {
        if (touch_->phase == TouchPhase::Ended || touch_->phase == TouchPhase::Canceled) {
            touch_.reset();
        } else {
            touch_->phase = TouchPhase::Stationary;
            touch_->deltaPosition = {};
        }
    }
    bool pressSeen = false, releaseSeen = false;
    while (!queue_.empty()) {
        // e refers into the queue, so the pop has to stay after its last use.
        const InputEvent& e = queue_.front();
        bool isPointer = e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerMove ||
                         e.kind == InputEvent::Kind::PointerUp || e.kind == InputEvent::Kind::PointerCancel;
        if (isPointer) {
            // One press or one release per frame, so a tap shows Began, then Ended a frame later.
            if ((e.kind == InputEvent::Kind::PointerDown && (pressSeen || releaseSeen)) ||
                ((e.kind == InputEvent::Kind::PointerUp || e.kind == InputEvent::Kind::PointerCancel) &&
                 (releaseSeen || pressSeen)))
                break;
            // A move after the release would shift the position of the touch that just ended.
            if (e.kind == InputEvent::Kind::PointerMove && releaseSeen) break;
        }
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
                pressSeen = true;
                pointerDown_ = true;
                pointer_ = e.position;
                touch_ = Touch{0, e.position, {}, TouchPhase::Began};
                break;
            case InputEvent::Kind::PointerMove:
                if (touch_) {
                    // Moves within one frame add up: going from x = 0 to 3 and then to 5 gives a
                    // delta of 5.
                    touch_->deltaPosition += e.position - touch_->position;
                    touch_->position = e.position;
                    // Began survives a move in the same frame, otherwise the press would go
                    // unseen.
                    if (touch_->phase != TouchPhase::Began) touch_->phase = TouchPhase::Moved;
                }
                pointer_ = e.position;
                break;
            case InputEvent::Kind::PointerUp:
            case InputEvent::Kind::PointerCancel:
                pointerDown_ = false;
                pointer_ = e.position;
                if (touch_) {
                    touch_->deltaPosition += e.position - touch_->position;
                    touch_->position = e.position;
                    touch_->phase = e.kind == InputEvent::Kind::PointerUp ? TouchPhase::Ended : TouchPhase::Canceled;
                }
                releaseSeen = true;
                break;
            case InputEvent::Kind::KeyDown:
                // A repeated down for a held key types its character again but is not a new press.
                if (!held_.count(e.key)) pressed_.insert(e.key);
                held_.insert(e.key);
                if (e.key >= 32 && e.key < 127) typed_.push_back(static_cast<char>(e.key));
                break;
            case InputEvent::Kind::KeyUp: held_.erase(e.key); break;
        }
        queue_.pop_front();
    }
}

// With held_ cleared, the next down of a key that is still physically held counts as a fresh
// press.
void Input::reset() {
    queue_.clear();
    touch_.reset();
    pointerDown_ = false;
    held_.clear();
    pressed_.clear();
    typed_.clear();
}

std::optional<ScriptedInput> ScriptedInput::fromJson(const Json& j, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<ScriptedInput> {
        if (error) *error = what;
        return std::nullopt;
    };
    if (!j.is_array()) return fail("input script: expected an array of steps");
    ScriptedInput script;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& s = j[i];
        std::string where = "input script[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("t") || !s["t"].is_number()) return fail(where + ": expected {\"t\": seconds, ...}");
        double t = s["t"].get<double>();
        auto point = [&](const char* key, Vec2& out) {
            const Json& p = s[key];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return false;
            out = {p[0].get<float>(), p[1].get<float>()};
            return true;
        };
        Vec2 p;
        // If a step has several of these keys, the first one in the order down, move, up, key
        // decides.
        if (s.contains("down")) {
            if (!point("down", p)) return fail(where + ".down: expected [x, y] in pixels");
            script.add(t, {InputEvent::Kind::PointerDown, p, 0});
        } else if (s.contains("move")) {
            if (!point("move", p)) return fail(where + ".move: expected [x, y] in pixels");
            script.add(t, {InputEvent::Kind::PointerMove, p, 0});
        } else if (s.contains("up")) {
            if (!point("up", p)) return fail(where + ".up: expected [x, y] in pixels");
            script.add(t, {InputEvent::Kind::PointerUp, p, 0});
        } else if (s.contains("key")) {
            int key = s["key"].is_string() ? keys::fromName(s["key"].get<std::string>()) : -1;
            if (key < 0) return fail(where + ".key: unknown key");
            // Both steps share one time; add() keeps insertion order for equal times, so the down
            // stays ahead of the up.
            script.add(t, {InputEvent::Kind::KeyDown, {}, key});
            script.add(t, {InputEvent::Kind::KeyUp, {}, key});
        } else {
            return fail(where + ": expected one of down, move, up, key");
        }
    }
    return script;
}

void ScriptedInput::add(double time, InputEvent e) {
    Step s{time, e};
    // Only steps not yet fed are searched, so one added with a time already past still runs at the
    // next feed().
    auto it = std::upper_bound(steps_.begin() + static_cast<long>(next_), steps_.end(), s,
                               [](const Step& a, const Step& b) { return a.time < b.time; });
    steps_.insert(it, s);
}

// The tolerance absorbs rounding: a clock that adds 0.1 ten times reaches 0.9999999999999999 and
// still fires a step at 1.0.
void ScriptedInput::feed(double now, Input& input) {
    while (next_ < steps_.size() && steps_[next_].time <= now + 1e-9) input.push(steps_[next_++].event);
}

}  // namespace ink
