// The scripted player: the whole app from its first scene, driven by a script of
// steps (waits, taps on controls, drags, strokes, keys, focus and network
// changes, screenshots), headless or in a window a person can watch.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"

namespace ink {

class Engine;

// One step of a script, as written: an object with exactly one action member.
//   {"wait": 1.5}                                 seconds of real time
//   {"waitScene": "Menu", "timeout": 10}          until that scene is active
//   {"waitState": "PLAY", "timeout": 10}          until the attempt is in BEGIN, PLAY or RESULT
//   {"tap": "Play"}                               a control (or world object) by object name or path
//   {"tapAt": [270, 480]}, {"tapWorld": [0, 1]}   screen pixels (origin bottom left) or world units
//   {"drag": [[x, y], ...], "speed": 1500}        screen pixels, pixels per second
//   {"stroke": [[x, y], ...], "speed": 6}         world units, units per second
//   {"closeAd": true, "timeout": 10}             waits for a full-screen ad that can be closed, taps its
//   close
//   {"type": "12"}, {"key": "escape"}
//   {"focus": false}, {"online": false}, {"screenshot": "out.png"}, {"quit": true}
struct ScriptStep {
    enum class Kind {
        Wait,
        WaitScene,
        WaitState,
        Tap,
        TapAt,
        TapWorld,
        Drag,
        Stroke,
        CloseAd,
        Type,
        Key,
        Focus,
        Online,
        Screenshot,
        Quit
    };
    Kind kind = Kind::Wait;
    double seconds = 0;  // wait; the timeout of waitScene, waitState and closeAd
    std::string text;    // scene, state, object name, typed text, key name, screenshot file
    std::vector<Vec2> points;
    double speed = 0;
    bool flag = false;  // focus, online
    int key = 0;
    std::string describe() const;  // as echoed: `tap "Play"`
};

static constexpr double kDefaultWaitTimeout = 15;

std::optional<std::vector<ScriptStep>> parseScript(const Json& doc, const std::string& source,
                                                   std::string* error);

// Plays the steps, one frame at a time; call step() at the start of every frame.
class ScriptPlayer {
  public:
    ScriptPlayer(Engine& engine, std::vector<ScriptStep> steps, std::ostream& echo);
    void step();
    bool done() const { return done_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    enum class Progress { Pending, Done, Failed };
    Progress begin(const ScriptStep& s);
    Progress advance(const ScriptStep& s);
    bool pointerPath(const ScriptStep& s);  // true once released
    Vec2 toScreen(Vec2 p, bool world) const;
    void fail(const std::string& why);

    Engine& engine_;
    std::vector<ScriptStep> steps_;
    std::ostream& echo_;
    size_t index_ = 0;
    bool started_ = false;
    bool done_ = false;
    std::string error_;
    long long frame_ = 0;
    double stepStart_ = 0;
    // Pointer travel of the current tap, drag or stroke.
    int pointerStage_ = 0;
    double travelled_ = 0;
    Vec2 tapPoint_;
};

struct RunOptions {
    std::string script;
    std::string dataDir;  // empty: a fresh folder, kept and printed
    std::string settingsFile;
    bool headless = false;
    int width = 540, height = 960;
    float frameTime = 1.0f / 60.0f;
};

// 0 when every step ran, 1 when one could not be done, 2 on a bad script or option.
int runScript(const RunOptions& options, std::ostream& echo, std::string& error);

}  // namespace ink
