/*
 * Steps an Engine in 0.02 s frames and checks what a game would read from its Input after each
 * one. Events come from a JSON script, fed by the engine's onFrameStart hook, or are pushed
 * straight into the input before the first frame. Each frame is boiled down to one Seen, so a
 * single comparison covers touch and keys together. Script errors are checked apart, without an
 * engine.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace ink {
namespace {

// What the game reads in one frame.
struct Seen {
    int touches = 0;
    // A frame without a touch keeps this default, which is why the touchless rows below still
    // spell out Began.
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
    Vec2 delta;
    // Expected rows fill these by position, so their order matters: "true, true" after the delta
    // means space held and newly down.
    bool spaceHeld = false, spaceDown = false, aHeld = false, aDown = false;
    bool operator==(const Seen&) const = default;
};

// gtest prints a mismatch through this. The flags come out in pairs, held then down, so "space 10"
// is held but not newly pressed.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.touches << " touch phase " << static_cast<int>(s.phase) << " at " << s.position.x << ","
               << s.position.y << " moved " << s.delta.x << "," << s.delta.y << " space " << s.spaceHeld
               << s.spaceDown << " a " << s.aHeld << s.aDown;
}

TEST(InputTest, ScriptedTouchesAndKeysReachTheGameFrameByFrame) {
    Engine engine;
    std::string error;
    auto script = ScriptedInput::fromJson(Json::parse(R"([
        {"t": 0.0, "down": [100, 200]}, {"t": 0.0, "up": [100, 200]},
        {"t": 0.1, "down": [10, 10]}, {"t": 0.12, "move": [20, 30]}, {"t": 0.2, "up": [25, 30]},
        {"t": 0.3, "key": "space"}, {"t": 0.4, "keyDown": "A"}, {"t": 0.5, "keyUp": "a"}
    ])"),
                                          &error);
    ASSERT_TRUE(script) << error;
    engine.onFrameStart = [&] { script->feed(engine.time.realtimeSinceStartup, engine.input); };
    std::vector<Seen> frames;
    for (int i = 0; i < 30; ++i) {
        engine.frame(0.02f);
        const Input& in = engine.input;
        Seen s;
        s.touches = in.touchCount();
        if (s.touches) {
            Touch t = in.getTouch(0);
            // Replaces the whole Seen, key flags included, so the keys have to be read after it.
            s = {1, t.phase, t.position, t.deltaPosition};
        }
        s.spaceHeld = in.getKey(keys::Space);
        s.spaceDown = in.getKeyDown(keys::Space);
        s.aHeld = in.getKey('a');
        s.aDown = in.getKeyDown('a');
        frames.push_back(s);
    }
    using P = TouchPhase;
    struct Expect {
        int frame;
        Seen seen;
    };
    // A step at time t lands in frame t / 0.02: 0.1 s is frame 5, 0.12 s frame 6. The delta runs
    // from the previous position, so the move from (10, 10) to (20, 30) reads (10, 20) and the
    // release at (25, 30) reads (5, 0). "A" and "a" name the same key.
    for (Expect e : {
             Expect{0, {1, P::Began, {100, 200}}},  // a tap within one frame still shows both ends
             Expect{1, {1, P::Ended, {100, 200}}},
             Expect{2, {}},
             Expect{5, {1, P::Began, {10, 10}}},
             Expect{6, {1, P::Moved, {20, 30}, {10, 20}}},
             Expect{7, {1, P::Stationary, {20, 30}}},
             Expect{10, {1, P::Ended, {25, 30}, {5, 0}}},
             Expect{11, {}},
             Expect{15,
                    {0, P::Began, {}, {}, true, true}},  // pressed and released in one frame reads held once
             Expect{16, {}},
             Expect{20, {0, P::Began, {}, {}, false, false, true, true}},
             Expect{24, {0, P::Began, {}, {}, false, false, true, false}},
             Expect{25, {}},
         }) {
        SCOPED_TRACE(e.frame);
        EXPECT_EQ(frames[static_cast<size_t>(e.frame)], e.seen);
    }
    EXPECT_TRUE(script->finished());
}

// Two taps and a key in one frame: the key counts at once, the pointer events
// behind a held-back one wait with it, in their order, a press or a release a frame.
TEST(InputTest, PointerEventsHeldBackKeepTheirOrder) {
    Engine engine;
    using K = InputEvent::Kind;
    // All six are queued before the first frame: press and key show in frame 0, the release in 1,
    // the second press with its move in 2, its release in 3.
    for (InputEvent e : {InputEvent{K::PointerDown, {1, 1}}, InputEvent{K::PointerUp, {1, 1}},
                         InputEvent{K::KeyDown, {}, 'a'}, InputEvent{K::PointerDown, {2, 2}},
                         InputEvent{K::PointerMove, {3, 3}}, InputEvent{K::PointerUp, {3, 3}}})
        engine.input.push(e);
    std::vector<Seen> frames;
    for (int i = 0; i < 5; ++i) {
        engine.frame(0.02f);
        const Input& in = engine.input;
        Seen s;
        if (in.touchCount()) {
            Touch t = in.getTouch(0);
            s = {1, t.phase, t.position, t.deltaPosition};
        }
        s.aHeld = in.getKey('a');
        s.aDown = in.getKeyDown('a');
        frames.push_back(s);
    }
    using P = TouchPhase;
    // The key is never released, so it stays held in all five rows and is newly down in the first
    // alone.
    const Seen expected[] = {
        {1, P::Began, {1, 1}, {}, false, false, true, true},
        {1, P::Ended, {1, 1}, {}, false, false, true, false},
        {1, P::Began, {3, 3}, {1, 1}, false, false, true, false},  // the move comes with its press
        {1, P::Ended, {3, 3}, {}, false, false, true, false},
        {0, P::Began, {}, {}, false, false, true, false},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i], expected[i]);
    }
}

TEST(InputTest, BrokenScriptsSayWhichStepIsWrong) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Step numbers count from 0, and a good step ahead of the broken one is passed over: the short
    // "down" in the second step is reported as [1].
    for (Case c : {Case{R"({"t": 0})", "input script: expected an array of steps"},
                   Case{R"([{"down": [1, 2]}])", "input script[0].t: expected a time in seconds, 0 or more"},
                   Case{R"([{"t": 0, "down": [1, 2]}, {"t": 1, "down": [1]}])",
                        "input script[1].down: expected [x, y] in pixels"},
                   Case{R"([{"t": 0, "move": [1e300, 2]}])",
                        "input script[0].move: expected [x, y] in pixels, found [1e+300,2]"},
                   Case{R"([{"t": 0, "key": "hyper"}])", "input script[0].key: unknown key \"hyper\""},
                   Case{R"([{"t": 0, "jump": 1}])", "input script[0]: unknown action \"jump\""}}) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(ScriptedInput::fromJson(Json::parse(c.json), &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace ink
