#include "platform/core/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace ink {

namespace keys {
int fromName(const std::string& name) {
    static const std::pair<const char*, int> named[] = {
        {"space", Space}, {"return", Return}, {"enter", Return}, {"escape", Escape}, {"backspace", Backspace},
        {"f11", F11},     {"left", Left},     {"right", Right},  {"up", Up},         {"down", Down}};
    for (auto& [n, k] : named)
        if (name == n) return k;
    // Letters are lower case in the key codes, whichever way the script wrote them.
    if (name.size() == 1 && name[0] >= 32 && name[0] < 127)
        return std::tolower(static_cast<unsigned char>(name[0]));
    return -1;
}
}  // namespace keys

namespace {
bool isPointer(InputEvent::Kind k) {
    return k != InputEvent::Kind::KeyDown && k != InputEvent::Kind::KeyUp;
}
}  // namespace

void Input::beginFrame() {
    pressed_.clear();
    typed_.clear();
    pointerPressed_ = pointerReleased_ = false;
    for (int key : releaseNextFrame_) held_.erase(key);
    releaseNextFrame_.clear();
    // The touch of last frame moves on: ended touches disappear, others stand still until moved.
    if (touch_) {
        if (touch_->phase == TouchPhase::Ended || touch_->phase == TouchPhase::Canceled) {
            touch_.reset();
        } else {
            touch_->phase = TouchPhase::Stationary;
            touch_->deltaPosition = {};
        }
    }
    // One press or one release of the pointer per frame, so a tap shows Began, then Ended a
    // frame later; pointer events behind a held-back one wait with it, keys do not.
    bool pressSeen = false, releaseSeen = false, pointerHeld = false;
    // What waits is moved to the front of the queue in order: a new queue each frame would
    // allocate each frame.
    auto later = queue_.begin();
    for (InputEvent& e : queue_) {
        using K = InputEvent::Kind;
        if (isPointer(e.kind)) {
            bool press = e.kind == K::PointerDown,
                 release = e.kind == K::PointerUp || e.kind == K::PointerCancel;
            pointerHeld = pointerHeld || ((press || release) && (pressSeen || releaseSeen)) ||
                          (e.kind == K::PointerMove && releaseSeen);
            if (pointerHeld) {
                if (&*later != &e) *later = std::move(e);
                ++later;
                continue;
            }
        }
        switch (e.kind) {
            case K::PointerDown:
                pressSeen = true;
                pointerDown_ = pointerPressed_ = true;
                pointer_ = e.position;
                touch_ = Touch{0, e.position, {}, TouchPhase::Began};
                break;
            case K::PointerMove:
                if (touch_) {
                    touch_->deltaPosition += e.position - touch_->position;
                    touch_->position = e.position;
                    if (touch_->phase != TouchPhase::Began) touch_->phase = TouchPhase::Moved;
                }
                pointer_ = e.position;
                break;
            case K::PointerUp:
            case K::PointerCancel:
                releaseSeen = true;
                // A cancel (the window losing the pointer) is no release.
                pointerReleased_ = pointerDown_ && e.kind == K::PointerUp;
                pointerDown_ = false;
                pointer_ = e.position;
                if (touch_) {
                    touch_->deltaPosition += e.position - touch_->position;
                    touch_->position = e.position;
                    touch_->phase = e.kind == K::PointerUp ? TouchPhase::Ended : TouchPhase::Canceled;
                }
                break;
            case K::KeyDown:
                if (!held_.count(e.key)) pressed_.insert(e.key);
                held_.insert(e.key);
                releaseNextFrame_.erase(e.key);
                if (e.typesKey && e.key >= 32 && e.key < 127) typed_.push_back(static_cast<char>(e.key));
                break;
            case K::Text:
                typed_ += e.text;
                break;
            case K::KeyUp:
                if (pressed_.count(e.key))
                    releaseNextFrame_.insert(e.key);  // seen held for the frame it went down in
                else
                    held_.erase(e.key);
                break;
        }
    }
    queue_.erase(later, queue_.end());
}

void Input::reset() {
    queue_.clear();
    touch_.reset();
    pointerDown_ = pointerPressed_ = pointerReleased_ = false;
    held_.clear();
    pressed_.clear();
    releaseNextFrame_.clear();
    typed_.clear();
}

std::optional<ScriptedInput> ScriptedInput::fromJson(const Json& j, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<ScriptedInput> {
        if (error) *error = what;
        return std::nullopt;
    };
    if (!j.is_array()) return fail("input script: expected an array of steps");
    using K = InputEvent::Kind;
    static const std::pair<const char*, K> pointerActions[] = {{"down", K::PointerDown},
                                                               {"move", K::PointerMove},
                                                               {"up", K::PointerUp},
                                                               {"cancel", K::PointerCancel}};
    static const char* const keyActions[] = {"key", "keyDown", "keyUp"};
    ScriptedInput script;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& s = j[i];
        std::string where = "input script[" + std::to_string(i) + "]";
        if (!s.is_object()) return fail(where + ": expected a step {\"t\": seconds, ...}");
        if (!s.contains("t") || !s["t"].is_number() || s["t"].get<double>() < 0)
            return fail(where + ".t: expected a time in seconds, 0 or more");
        double t = s["t"].get<double>();
        std::string action;
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (it.key() == "t") continue;
            if (!action.empty())
                return fail(where + ": one action per step, found " + jsonExcerpt(Json(action)) + " and " +
                            jsonExcerpt(Json(it.key())));
            action = it.key();
        }
        if (action.empty())
            return fail(where + ": expected one of down, move, up, cancel, key, keyDown, keyUp");
        const Json& value = s[action];
        bool known = false;
        for (auto& [name, kind] : pointerActions) {
            if (action != name) continue;
            known = true;
            if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
                return fail(where + "." + action + ": expected [x, y] in pixels");
            Vec2 at{value[0].get<float>(), value[1].get<float>()};
            // Beyond a float the pointer would land at infinity and drag NaN into the world.
            if (!std::isfinite(at.x) || !std::isfinite(at.y))
                return fail(where + "." + action + ": expected [x, y] in pixels, found " +
                            jsonExcerpt(value));
            script.add(t, {kind, at, 0});
        }
        for (const char* name : keyActions) {
            if (action != name) continue;
            known = true;
            int key = value.is_string() ? keys::fromName(value.get<std::string>()) : -1;
            if (key < 0) return fail(where + "." + action + ": unknown key " + jsonExcerpt(value));
            if (action != "keyUp") script.add(t, {K::KeyDown, {}, key});
            if (action != "keyDown") script.add(t, {K::KeyUp, {}, key});
        }
        if (!known) return fail(where + ": unknown action \"" + action + "\"");
    }
    return script;
}

void ScriptedInput::add(double time, InputEvent e) {
    Step s{time, e};
    auto it = std::upper_bound(steps_.begin() + static_cast<long>(next_), steps_.end(), s,
                               [](const Step& a, const Step& b) { return a.time < b.time; });
    steps_.insert(it, s);
}

void ScriptedInput::feed(double now, Input& input) {
    // Frame times are floats, so the clock drifts off round script times by a little
    // each frame; a step due within this much plays now rather than a frame late.
    constexpr double kSlack = 1e-4;
    while (next_ < steps_.size() && steps_[next_].time <= now + kSlack) input.push(steps_[next_++].event);
}

}  // namespace ink
