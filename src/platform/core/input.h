// Touch, mouse and keyboard input as the game reads it each frame. Sources (the
// window, or a scripted list for headless runs and tests) push raw events; the
// frame turns them into one touch with a phase and the keys held and pressed.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"

namespace ink {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, origin bottom left
    Vec2 deltaPosition;  // since last frame
    TouchPhase phase = TouchPhase::Began;
};

// Key codes follow SDL's keycodes for printable keys (their ASCII code).
namespace keys {
constexpr int Space = ' ';
constexpr int Return = '\r';
constexpr int Escape = 27;
constexpr int Backspace = 8;
constexpr int F11 = 0x40000044;
constexpr int Left = 0x40000050;
constexpr int Right = 0x4000004F;
constexpr int Up = 0x40000052;
constexpr int Down = 0x40000051;
int fromName(const std::string& name);  // "space", "a", "f11", ...; -1 unknown
}  // namespace keys

struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, PointerCancel, KeyDown, KeyUp, Text };
    Kind kind;
    Vec2 position;     // pointer events, screen pixels (origin bottom left)
    int key = 0;       // key events
    std::string text;  // Text events: what the keyboard typed, shift and layout applied (UTF-8)
    // A key going down types its own character, unless its text comes as a Text event.
    bool typesKey = true;
};

class Input {
  public:
    // Raw events from a source; they take effect at the next beginFrame.
    void push(const InputEvent& e) { queue_.push_back(e); }
    // Applies queued events: at most one press and one release of the pointer per
    // frame, so a tap shows Began in one frame and Ended in the next.
    void beginFrame();

    int touchCount() const { return touch_ && !pointerHeldByOverlay ? 1 : 0; }
    // Without a touch: the last pointer position, standing still (check touchCount first).
    Touch getTouch(int index) const {
        return index == 0 && touch_ && !pointerHeldByOverlay ? *touch_
                                                             : Touch{0, pointer_, {}, TouchPhase::Stationary};
    }
    bool mouseButton() const { return pointerDown_ && !pointerHeldByOverlay; }
    bool mouseButtonDown() const { return pointerPressed_ && !pointerHeldByOverlay; }  // pressed this frame
    bool mouseButtonUp() const {
        return pointerReleased_ && !pointerHeldByOverlay;
    }  // released this frame (not cancelled)

    // While a screen outside the game (a full-screen ad) holds the pointer, the game
    // and its interface see no touch; that screen reads the raw one.
    bool pointerHeldByOverlay = false;
    int rawTouchCount() const { return touch_ ? 1 : 0; }
    Touch rawTouch() const { return touch_ ? *touch_ : Touch{0, pointer_, {}, TouchPhase::Stationary}; }
    Vec2 mousePosition() const { return pointer_; }

    // A key pressed and released within one frame reads held for that frame.
    bool getKey(int key) const { return held_.count(key) > 0; }
    bool getKeyDown(int key) const { return pressed_.count(key) > 0; }
    // Text typed this frame (printable keys), for input fields.
    const std::string& typedText() const { return typed_; }

    // Multi-touch switch of the device services; with one pointer it only records the wish.
    bool multiTouchEnabled = false;

    void reset();

  private:
    std::deque<InputEvent> queue_;
    std::optional<Touch> touch_;
    bool pointerDown_ = false;
    bool pointerPressed_ = false;
    bool pointerReleased_ = false;
    Vec2 pointer_;
    std::set<int> held_, pressed_, releaseNextFrame_;
    std::string typed_;
};

// Plays a timed list of input events, from JSON:
//   [{"t": 0.5, "down": [270, 480]}, {"t": 0.6, "move": [300, 500]}, {"t": 0.7, "up": [300, 500]},
//    {"t": 1.0, "key": "space"}, {"t": 1.2, "keyDown": "a"}, {"t": 2.0, "keyUp": "a"}]
// Times are seconds of real time; "key" presses and releases within one frame, keyDown
// and keyUp hold a key in between. Steps at the same time play in the order written.
class ScriptedInput {
  public:
    struct Step {
        double time = 0;
        InputEvent event;
    };
    static std::optional<ScriptedInput> fromJson(const Json& j, std::string* error);
    void add(double time, InputEvent e);
    // Pushes every event due by `now` into the input.
    void feed(double now, Input& input);
    bool finished() const { return next_ >= steps_.size(); }

  private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

}  // namespace ink
