/*
 * Turns a JSON script into steps and plays them against the running game by pushing pointer and
 * key events into the engine's input. runScript parses the script, prepares the data folder,
 * settings and statics, loads the first scene and hooks the player to the start of the frame. From
 * there step() hands a new step to begin() and, while it is pending, to advance() on later frames.
 * The place in the script, the pointer stage and the tap point live in the player between frames.
 * A step that fails ends the script, and its message becomes the run's error.
 */
#include "app/tool_run.h"

#include <stdlib.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>

#include "ads/app_open_ads.h"
#include "analytics/event_controller.h"
#include "app/tool_play.h"
#include "app/tools.h"
#include "data/data_param.h"
#include "game/game_controller.h"
#include "game/loading_panel.h"
#include "game/menu_controller.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/ad_kit.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"
#include "platform/ui/ad_screen.h"
#include "platform/ui/rect_transform.h"

namespace ink {

namespace {

using Kind = ScriptStep::Kind;

constexpr const char* kFirstScene = "Loading";
constexpr double kDefaultDragSpeed = 1500;  // pixels per second
// Seconds. The messages in parseStep write 3600 out, so change them together with this.
constexpr double kMaxWait = 3600;
constexpr float kMaxCoordinate = 1e6f;
constexpr double kKitAnswerWait = 2;  // real seconds at most; a stuck kit only costs its events

struct KindInfo {
    Kind kind;
    const char* name;
};
// Used both ways: parseStep finds the action by its member name, kindName finds the name for the
// echo. A kind left out here could not be written in a script and would be echoed as "?". The
// order is also the order of the names in the "no action" message.
constexpr KindInfo kKinds[] = {
    {Kind::Wait, "wait"},
    {Kind::WaitScene, "waitScene"},
    {Kind::WaitState, "waitState"},
    {Kind::Tap, "tap"},
    {Kind::TapAt, "tapAt"},
    {Kind::TapWorld, "tapWorld"},
    {Kind::Drag, "drag"},
    {Kind::Stroke, "stroke"},
    {Kind::CloseAd, "closeAd"},
    {Kind::Type, "type"},
    {Kind::Key, "key"},
    {Kind::Focus, "focus"},
    {Kind::Online, "online"},
    {Kind::Screenshot, "screenshot"},
    {Kind::Quit, "quit"},
};

const char* kindName(Kind k) {
    for (const KindInfo& i : kKinds)
        if (i.kind == k) return i.name;
    return "?";
}

// Exactly two numbers, finite and within a million either way. The value is stored in out before
// the range test, so use it only when this returns true.
bool readPoint(const Json& j, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::fabs(out.x) <= kMaxCoordinate &&
           std::fabs(out.y) <= kMaxCoordinate;
}

// The options each action may carry besides its own member.
bool allowedOption(Kind k, const std::string& key) {
    switch (k) {
        case Kind::WaitScene:
        case Kind::WaitState:
        case Kind::CloseAd:
            return key == "timeout";
        case Kind::Drag:
        case Kind::Stroke:
            return key == "speed";
        // The other actions take no options, so {"tap": "Play", "timeout": 5} is refused rather
        // than played with the timeout ignored.
        default:
            return false;
    }
}

// Returns an empty string on success, otherwise the reason without file or step number, which
// parseScript puts in front. On a failure s may be partly filled; the caller drops it.
std::string parseStep(const Json& j, ScriptStep& s) {
    if (!j.is_object()) return "expected an object with one action, found " + jsonTypeName(j);
    const KindInfo* found = nullptr;
    // The search runs on after a match, so a step with two actions is reported instead of one of
    // them winning by table order.
    for (const KindInfo& i : kKinds)
        if (j.contains(i.name)) {
            if (found) return std::string("two actions, \"") + found->name + "\" and \"" + i.name + "\"";
            found = &i;
        }
    if (!found) {
        std::string names;
        for (const KindInfo& i : kKinds) names += (names.empty() ? "" : ", ") + std::string(i.name);
        return "no action; one of " + names;
    }
    s.kind = found->kind;
    // Every member must be the action or an option of its kind; a misspelt "timeuot" stops the
    // script here instead of silently leaving the default in force.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != found->name && !allowedOption(s.kind, it.key()))
            return "unknown member \"" + it.key() + "\" for \"" + found->name + "\"";
    const Json& v = j[found->name];
    // Both bounds are inclusive. As with readPoint, out is overwritten even when the number is
    // refused, which is harmless because each caller then gives up the step.
    auto number = [](const Json& n, double lo, double hi, double& out) {
        if (!n.is_number()) return false;
        out = n.get<double>();
        return std::isfinite(out) && out >= lo && out <= hi;
    };
    auto text = [&](bool allowEmpty) {
        if (!v.is_string() || (!allowEmpty && v.get<std::string>().empty())) return false;
        s.text = v.get<std::string>();
        return true;
    };
    switch (s.kind) {
        case Kind::Wait:
            if (!number(v, 0, kMaxWait, s.seconds)) return "\"wait\" must be seconds from 0 to 3600";
            break;
        case Kind::WaitScene:
        case Kind::WaitState:
            if (!text(false)) return std::string("\"") + found->name + "\" must name a scene or state";
            if (s.kind == Kind::WaitState && s.text != "BEGIN" && s.text != "PLAY" && s.text != "RESULT")
                return "\"waitState\" must be BEGIN, PLAY or RESULT, found \"" + s.text + "\"";
            // The default goes in first and an explicit timeout overwrites it. A timeout of 0
            // still gives the condition one look, on the frame the step begins.
            s.seconds = kDefaultWaitTimeout;
            if (j.contains("timeout") && !number(j["timeout"], 0, kMaxWait, s.seconds))
                return "\"timeout\" must be seconds from 0 to 3600";
            break;
        case Kind::Tap:
            if (!text(false)) return "\"tap\" must name an object";
            break;
        case Kind::Screenshot:
            if (!text(false)) return "\"screenshot\" must name a PNG file";
            break;
        case Kind::Type:
            if (!text(true)) return "\"type\" must be text";
            // begin() sends each char as a key code of its own, so control codes and the bytes of
            // multi-byte UTF-8 characters are turned away here.
            for (char c : s.text)
                if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127)
                    return "\"type\" takes printable ASCII only";
            break;
        case Kind::Key:
            // The key code is looked up while parsing, so a wrong name stops the script before the
            // game starts. A negative code means the name is unknown.
            if (!text(false) || (s.key = keys::fromName(s.text)) < 0)
                return "\"key\" must be a key name (escape, space, return, a, ...)";
            break;
        case Kind::TapAt:
        case Kind::TapWorld: {
            Vec2 p;
            if (!readPoint(v, p))
                return std::string("\"") + found->name + "\" must be [x, y] with finite numbers";
            // begin() and describe() read points[0] without a check and rely on this single point
            // being there.
            s.points = {p};
            break;
        }
        case Kind::Drag:
        case Kind::Stroke: {
            // One point is enough: it makes a press and a release with no travel. An empty list is
            // refused because pointerPath takes the front and back of the list.
            if (!v.is_array() || v.empty())
                return std::string("\"") + found->name + "\" must be a list of [x, y] points";
            for (size_t i = 0; i < v.size(); ++i) {
                Vec2 p;
                if (!readPoint(v[i], p))
                    return "point " + std::to_string(i + 1) + ": expected [x, y] with finite numbers";
                s.points.push_back(p);
            }
            // A stroke is measured in world units and a drag in pixels, so they have different
            // default speeds and ranges. Both lower limits apply only to a speed given in the
            // script.
            const bool stroke = s.kind == Kind::Stroke;
            s.speed = stroke ? RecordedStroke::kDefaultSpeed : kDefaultDragSpeed;
            if (j.contains("speed") && !number(j["speed"], stroke ? RecordedStroke::kMinSpeed : 1.0,
                                               stroke ? RecordedStroke::kMaxSpeed : 1e6, s.speed))
                return "\"speed\" is out of range";
            break;
        }
        case Kind::Focus:
        case Kind::Online:
            if (!v.is_boolean()) return std::string("\"") + found->name + "\" must be true or false";
            s.flag = v.get<bool>();
            break;
        case Kind::CloseAd:
            // Compared as JSON, so false, 1 and "true" are all refused.
            if (v != Json(true)) return "\"closeAd\" takes true";
            s.seconds = kDefaultWaitTimeout;
            if (j.contains("timeout") && !number(j["timeout"], 0, kMaxWait, s.seconds))
                return "\"timeout\" must be seconds from 0 to 3600";
            break;
        case Kind::Quit:
            break;
    }
    return {};
}

// `path` is a name or a path of names; it may start at any active object.
GameObject* findActive(const Scene& scene, const std::string& path) {
    // For "Menu/Play", first is "Menu" and the rest is looked up below it with find(). Without a
    // slash, substr gets npos as its length and first is the whole path.
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    GameObject* found = nullptr;
    // Depth first, in the order of roots and children, and the first hit ends the search. An
    // inactive object is skipped with everything under it, since nothing below it can be active.
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
        if (found || !o.activeInHierarchy()) return;
        if (o.name == first) {
            GameObject* hit =
                slash == std::string::npos ? &o : o.find(std::string_view(path).substr(slash + 1));
            // The object at the end of the path may be inactive although its start is active. In
            // that case, or when the rest of the path is not found, the search goes on below this
            // object and after it, so a later object of the same name can still match.
            if (hit && hit->activeInHierarchy()) {
                found = hit;
                return;
            }
        }
        for (auto& c : o.children()) visit(*c);
    };
    for (auto& r : scene.roots()) visit(*r);
    return found;
}

}  // namespace

std::string ScriptStep::describe() const {
    std::string s = kindName(kind);
    switch (kind) {
        case Kind::Wait:
            // Cuts to_string's six decimals down to two: for "1.500000" the dot is at 1, so four
            // characters are kept and the echo reads "wait 1.50 s".
            return s + " " + std::to_string(seconds).substr(0, std::to_string(seconds).find('.') + 3) + " s";
        case Kind::WaitScene:
        case Kind::WaitState:
        case Kind::Tap:
        case Kind::Type:
        case Kind::Key:
        case Kind::Screenshot:
            return s + " \"" + text + "\"";
        case Kind::TapAt:
        case Kind::TapWorld:
            return s + " [" + std::to_string(points[0].x) + ", " + std::to_string(points[0].y) + "]";
        case Kind::Drag:
        case Kind::Stroke:
            return s + " of " + std::to_string(points.size()) + " points";
        case Kind::Focus:
        case Kind::Online:
            return s + (flag ? " on" : " off");
        case Kind::CloseAd:
        case Kind::Quit:
            return s;
    }
    return s;
}

// Stops at the first bad step and returns no list at all, so a script is never half played. Steps
// are counted from 1 in the message. error must not be null, and it is written only on failure. An
// empty list is a valid script that ends on its first frame.
std::optional<std::vector<ScriptStep>> parseScript(const Json& doc, const std::string& source,
                                                   std::string* error) {
    if (!doc.is_array()) {
        *error = source + ": expected a list of steps, found " + jsonTypeName(doc);
        return std::nullopt;
    }
    std::vector<ScriptStep> steps;
    for (size_t i = 0; i < doc.size(); ++i) {
        ScriptStep s;
        if (std::string why = parseStep(doc[i], s); !why.empty()) {
            *error = source + ": step " + std::to_string(i + 1) + ": " + why;
            return std::nullopt;
        }
        steps.push_back(std::move(s));
    }
    return steps;
}

// --- ScriptPlayer --------------------------------------------------------------

ScriptPlayer::ScriptPlayer(Engine& engine, std::vector<ScriptStep> steps, std::ostream& echo)
    : engine_(engine), steps_(std::move(steps)), echo_(echo) {}

// Must be called while index_ still points at the failing step, since both the number and the
// description come from it. Sets done_ as well, so a failed player is also a finished one; tell
// the two apart with failed().
void ScriptPlayer::fail(const std::string& why) {
    error_ = "step " + std::to_string(index_ + 1) + " (" + steps_[index_].describe() + ") at frame " +
             std::to_string(frame_) + ": " + why;
    done_ = true;
}

// Screen points pass through unchanged. World points go through the live camera, and are returned
// as they are when the scene has none.
Vec2 ScriptPlayer::toScreen(Vec2 p, bool world) const {
    if (!world) return p;
    // The camera may have been fitted to the screen since the last frame.
    Camera* cam = Camera::firstLiveIn(engine_.scene());
    return cam ? cam->worldToScreenPoint(p, engine_.screen) : p;
}

void ScriptPlayer::step() {
    ++frame_;
    // Steps that finish at once run on in the same frame; the loop leaves when one is pending. For
    // a tap followed by a key, frame 1 pushes the press, and frame 2 pushes the release and then
    // the key down and up.
    while (!done_ && index_ < steps_.size()) {
        const ScriptStep& s = steps_[index_];
        Progress p;
        if (!started_) {
            echo_ << "[frame " << frame_ << "] " << s.describe() << std::endl;
            started_ = true;
            // Timeouts and waits count from here in unscaled real time, so a paused or slowed game
            // does not hold them up. The pointer state is cleared so that nothing carries over
            // from the step before.
            stepStart_ = engine_.time.realtimeSinceStartup;
            pointerStage_ = 0;
            travelled_ = 0;
            p = begin(s);
        } else {
            p = advance(s);
        }
        // Quit reports Done but has set done_ itself, so done_ is tested too; the index must not
        // move past the end it was set to.
        if (p == Progress::Failed || done_) {
            done_ = true;
            return;
        }
        if (p == Progress::Pending) return;
        ++index_;
        started_ = false;
    }
    done_ = true;
}

// Runs once per step, on the frame it is reached. Whatever needs a later frame returns Pending and
// is completed by advance().
ScriptPlayer::Progress ScriptPlayer::begin(const ScriptStep& s) {
    Input& input = engine_.input;
    switch (s.kind) {
        case Kind::Tap: {
            // Looked up once, with no waiting: the object has to be active already, so a script
            // puts a waitScene or wait before a tap that follows a scene change.
            GameObject* target = findActive(engine_.scene(), s.text);
            if (!target) {
                fail("no active object \"" + s.text + "\" in the scene \"" + engine_.scene().name() + "\"");
                return Progress::Failed;
            }
            // An interface object is tapped at the middle of its rectangle on screen; an object
            // without a RectTransform is tapped at its world position as the camera shows it.
            if (auto* rect = target->getComponent<RectTransform>()) {
                tapPoint_ = rect->screenRect().center();
            } else {
                Vec3 p = target->position();
                tapPoint_ = toScreen({p.x, p.y}, true);
            }
            // The point is kept in tapPoint_ and the release uses it again, so press and release
            // land on the same pixel even if the object moves in between.
            input.push({InputEvent::Kind::PointerDown, tapPoint_});
            return Progress::Pending;
        }
        case Kind::TapAt:
        case Kind::TapWorld:
            tapPoint_ = toScreen(s.points[0], s.kind == Kind::TapWorld);
            input.push({InputEvent::Kind::PointerDown, tapPoint_});
            return Progress::Pending;
        case Kind::Drag:
        case Kind::Stroke:
            return pointerPath(s) ? Progress::Done : Progress::Pending;
        case Kind::Type:
            // All characters go in within one frame, each as a key down followed by its key up, in
            // the order of the text.
            for (char c : s.text) {
                input.push({InputEvent::Kind::KeyDown, {}, static_cast<int>(c)});
                input.push({InputEvent::Kind::KeyUp, {}, static_cast<int>(c)});
            }
            return Progress::Done;
        case Kind::Key:
            input.push({InputEvent::Kind::KeyDown, {}, s.key});
            input.push({InputEvent::Kind::KeyUp, {}, s.key});
            return Progress::Done;
        case Kind::Focus:
            // Losing focus also pauses the app and gaining it resumes, so the pause flag is the
            // opposite of the focus flag.
            engine_.setApplicationFocus(s.flag);
            engine_.setApplicationPause(!s.flag);
            return Progress::Done;
        case Kind::Online:
            // "online": true lifts the override instead of forcing a connection; only false
            // imposes a state, and it stays in force until a later step or the end of the run
            // lifts it.
            Device::setReachabilityOverride(s.flag ? std::nullopt : std::optional<bool>(false));
            return Progress::Done;
        case Kind::Screenshot: {
            // Draws the scene into a target of its own at the engine's screen size, so a headless
            // run can take one too. An empty why stands for success throughout.
            OffscreenTarget target(engine_.screen.width, engine_.screen.height);
            std::string why;
            if (!target.valid()) why = "no offscreen renderer";
            if (why.empty()) {
                target.render(engine_.scene());
                target.savePng(s.text, &why);
            }
            if (!why.empty()) {
                fail(why);
                return Progress::Failed;
            }
            return Progress::Done;
        }
        case Kind::Quit:
            index_ = steps_.size();
            done_ = true;
            return Progress::Done;
        // The waits and closeAd are tested at once. A condition that already holds, or a wait of
        // 0, therefore costs no frame.
        default:
            return advance(s);
    }
}

ScriptPlayer::Progress ScriptPlayer::advance(const ScriptStep& s) {
    const double waited = engine_.time.realtimeSinceStartup - stepStart_;
    switch (s.kind) {
        case Kind::Wait:
            // The small allowance keeps rounding in the time difference from costing one more
            // frame.
            return waited + 1e-9 >= s.seconds ? Progress::Done : Progress::Pending;
        case Kind::WaitScene:
            // The condition is tested before the timeout, so a scene that arrives on the very
            // frame the time runs out still counts.
            if (engine_.scene().name() == s.text) return Progress::Done;
            if (waited > s.seconds) {
                fail("the scene \"" + s.text + "\" was not active within " + std::to_string(int(s.seconds)) +
                     " s (active: \"" + engine_.scene().name() + "\")");
                return Progress::Failed;
            }
            return Progress::Pending;
        case Kind::WaitState: {
            GameController* game = GameController::instance;
            // The numbers must match the order of GameController's state values: BEGIN 0, PLAY 1,
            // RESULT 2. parseStep has let no other word through, so the last branch can only be
            // RESULT.
            const int wanted = s.text == "BEGIN" ? 0 : s.text == "PLAY" ? 1 : 2;
            // Without a gameplay scene there is no controller; that is no failure yet, the step
            // keeps waiting for one until the timeout.
            if (game && static_cast<int>(game->state) == wanted) return Progress::Done;
            if (waited > s.seconds) {
                fail("the attempt was not in " + s.text + " within " + std::to_string(int(s.seconds)) + " s" +
                     (game ? "" : " (no gameplay scene)"));
                return Progress::Failed;
            }
            return Progress::Pending;
        }
        case Kind::Tap:
        case Kind::TapAt:
        case Kind::TapWorld:
            engine_.input.push({InputEvent::Kind::PointerUp, tapPoint_});
            return Progress::Done;
        case Kind::CloseAd: {
            // Stage 1 means the close button was pressed on an earlier frame. This comes before
            // the look at the ads, so the release is sent whatever has become of the ad by then.
            if (pointerStage_ == 1) {
                engine_.input.push({InputEvent::Kind::PointerUp, tapPoint_});
                return Progress::Done;
            }
            const auto& full = AdMediationKit::instance().shown();
            const auto& card = AppOpenAdKit::instance().shown();
            // A mediation ad is taken before an app-open one when both are shown. An ad that is up
            // but not closable yet is waited for, and the timeout message says which of the two
            // cases it was.
            const ShownAd* ad = full ? &*full : card ? &*card : nullptr;
            if (ad && ad->closable()) {
                // The ad screen's close button, given top down; touches count from the bottom.
                PixelRect close = AdScreen::closeButtonRect(engine_.screen.width, engine_.screen.height);
                // The middle of the button with y flipped. On a screen 960 high, a button at y 20
                // with height 40 has its middle 40 from the top, so the tap goes to y 920.
                tapPoint_ = {close.x + close.w / 2,
                             static_cast<float>(engine_.screen.height) - (close.y + close.h / 2)};
                engine_.input.push({InputEvent::Kind::PointerDown, tapPoint_});
                pointerStage_ = 1;
                return Progress::Pending;
            }
            if (waited > s.seconds) {
                fail(std::string(ad ? "the ad on screen could not be closed" : "no full-screen ad came") +
                     " within " + std::to_string(int(s.seconds)) + " s");
                return Progress::Failed;
            }
            return Progress::Pending;
        }
        case Kind::Drag:
        case Kind::Stroke:
            return pointerPath(s) ? Progress::Done : Progress::Pending;
        default:
            return Progress::Done;
    }
}

// A press, a move every frame at the step's speed, and a release the frame after the end.
bool ScriptPlayer::pointerPath(const ScriptStep& s) {
    const bool world = s.kind == Kind::Stroke;
    Input& input = engine_.input;
    // Measured in the units of the points, pixels for a drag and world units for a stroke, the
    // same as the step's speed. World points are converted to the screen afresh for each event, so
    // a stroke holds its place in the world if the camera changes.
    const double length = pathLength(s.points);
    switch (pointerStage_) {
        case 0:
            input.push({InputEvent::Kind::PointerDown, toScreen(s.points.front(), world)});
            // A path without length skips the moves, so the next frame releases.
            pointerStage_ = length > 0 ? 1 : 2;
            return false;
        case 1:
            // Travel is capped at the length, so the last move lands exactly on the end. A drag of
            // 90 pixels at 1500 per second and 1/60 s a frame moves to 25, 50, 75 and 90: with the
            // press and the release it takes six frames.
            travelled_ = std::min(length, travelled_ + s.speed * engine_.time.unscaledDeltaTime);
            input.push({InputEvent::Kind::PointerMove, toScreen(pointAlong(s.points, travelled_), world)});
            if (travelled_ >= length) pointerStage_ = 2;
            return false;
        default:
            input.push({InputEvent::Kind::PointerUp, toScreen(s.points.back(), world)});
            return true;
    }
}

// --- the run -------------------------------------------------------------------

namespace {

// The statics one run of the app starts from, so a second run in one process starts fresh.
void freshRun() {
    DataParam::ResetForNewRun();
    MenuController::checkSession = false;
    MenuController::showSelectLevel = false;
    LoadingPanel::firstTime = false;
    GameController::skippedInARow = 0;
    Device::setReachabilityOverride(std::nullopt);
    EventController::ForgetKitCheck();
    // The ad kits are made again from this run's settings, with no ad left on screen.
    AdMediationKit::setInstance(nullptr);
    AppOpenAdKit::setInstance(nullptr);
    AppOpenAdManager::Reset();
}

std::string makeDataFolder() {
    // mkdtemp replaces the six X in place and creates the folder, so on success pattern itself
    // holds the final path. An empty string tells the caller it failed.
    std::string pattern = (std::filesystem::temp_directory_path() / "inkguard-run-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

// The script is read and checked in full before any folder is made or game state touched, so a bad
// one leaves nothing behind. A code other than 0 comes with its reason in error.
int runScript(const RunOptions& o, std::ostream& echo, std::string& error) {
    JsonError jsonError;
    auto doc = readJsonFile(o.script, &jsonError);
    if (!doc) {
        error = jsonError.message.empty() ? o.script + ": cannot read the file" : jsonError.message;
        return 2;
    }
    auto steps = parseScript(*doc, o.script, &error);
    if (!steps) return 2;
    std::string dir = o.dataDir;
    std::error_code ec;
    if (dir.empty()) {
        dir = makeDataFolder();
        if (dir.empty()) {
            error = "cannot create a data folder";
            return 1;
        }
        // Printed because the name is random and the folder stays after the run.
        echo << "data folder: " << dir << std::endl;
    } else if (!std::filesystem::is_directory(dir, ec) && !std::filesystem::create_directories(dir, ec)) {
        error = "--data-dir: cannot use \"" + dir + "\"";
        return 2;
    }
    // Has to come before the settings, which are looked for in this folder.
    setDataFolder(dir);
    if (!Settings::loadFromDataFolder(&error))
        echo << "settings.json: " << error << " (ignored)" << std::endl;
    // A bad settings.json in the data folder is reported and passed over; its message must not
    // linger as the error of the run. A file named with --settings is loaded after it, and there a
    // failure stops the run.
    error.clear();
    if (!o.settingsFile.empty() && !Settings::load(o.settingsFile, &error)) {
        error = "--settings: " + error;
        return 2;
    }
    Device::setCulture("en-us");
    if (!prepareGame(error)) return 1;
    // Comes before the kit is started and the engine is made, so both begin from the cleared
    // statics.
    freshRun();

    // Headless, the first bar's 3.5 s pass in a blink of real time; the kit's check answers
    // in real time, so it gets its moment first and the run reports the same events every time.
    if (o.headless)
        EventController::StartKitBeforeFirstLevel(kKitAnswerWait);
    else
        EventController::StartKit();
    Device::setServiceMode(o.headless ? ServiceMode::Recorded : ServiceMode::Live);
    openAudio(o.headless);
    Engine engine;
    engine.screen.width = o.width;
    engine.screen.height = o.height;
    if (!engine.loadSceneNow(kFirstScene)) {
        error = std::string("cannot load the first scene \"") + kFirstScene + "\"";
        return 1;
    }
    ScriptPlayer player(engine, std::move(*steps), echo);
    // The step's events are in the input before the rest of the frame runs. The quit is only a
    // request, so the frame in which the script ends is still played out.
    engine.onFrameStart = [&engine, &player] {
        pumpAudio();
        player.step();
        if (player.done()) engine.quitRequested = true;
    };
    if (o.headless) {
        while (!engine.quitRequested) engine.frame(o.frameTime);
    } else {
        audioClips().preloadAll();
        runWindow(engine, {o.width, o.height, "Inkguard"});
    }
    // The callback holds a reference to player, which is destroyed before engine, so it is taken
    // off while both still exist.
    engine.onFrameStart = nullptr;
    // Leaving is the app losing focus for good: the record is stored there.
    engine.setApplicationFocus(false);
    engine.setApplicationPause(true);
    // The override is static and would outlive this run if the script ended offline.
    Device::setReachabilityOverride(std::nullopt);
    // Tested before done(), since a failed step sets both.
    if (player.failed()) {
        error = player.error();
        return 1;
    }
    if (!player.done()) {
        error = "the window was closed before the script ended";
        return 1;
    }
    return 0;
}

ToolRunner addRunTool(CLI::App& app) {
    // The option values are written during parsing, after this function has returned. The returned
    // runner shares ownership, so they live until it has read them.
    auto o = std::make_shared<RunOptions>();
    CLI::App* cmd = app.add_subcommand("run", "Play the whole app from its first scene by a script of steps");
    cmd->add_option("--script", o->script,
                    "JSON list of steps (wait, waitScene, waitState, tap, tapAt, tapWorld, "
                    "drag, stroke, closeAd, type, key, focus, online, screenshot, quit)")
        ->required();
    cmd->add_option("--data-dir", o->dataDir,
                    "Data folder the run plays in and leaves the record and journal in "
                    "(default: a fresh one, printed)");
    cmd->add_option("--settings", o->settingsFile, "Settings file over the authored values");
    cmd->add_flag("--headless", o->headless, "Run without a window, with a fixed frame time");
    cmd->add_option("--width", o->width, "Screen width in pixels")->check(CLI::Range(16, 8192));
    cmd->add_option("--height", o->height, "Screen height in pixels")->check(CLI::Range(16, 8192));
    // app is held by reference and must still exist when the runner is called.
    return [o, &app] {
        // The program's own --data-dir and --settings count too, written before "run".
        for (auto [name, value] :
             {std::pair{"--data-dir", &o->dataDir}, std::pair{"--settings", &o->settingsFile}})
            if (CLI::Option* given = app.get_option_no_throw(name); value->empty() && given && given->count())
                *value = given->as<std::string>();
        std::string error;
        int code = runScript(*o, std::cout, error);
        if (code != 0) std::cerr << "inkguard run: " << error << "\n";
        return code;
    };
}

}  // namespace ink
