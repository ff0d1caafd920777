/*
 * Plays one catalogue level in the gameplay scene with recorded strokes and reports how the
 * attempt ended. The runner from addPlayTool reads the strokes, calls playLevel and prints
 * outcomeJson. In playLevel each pass of the main loop lets StrokeDriver push pointer events,
 * advances the engine by one frame and then looks at the game. ResultProbe counts physics steps,
 * and that count is the common clock on which lifts, the level coming alive, killing contacts and
 * the result are compared. The scene owns the probe and the watchers, so a scene change has to end
 * the run before they are read again.
 */
#include "app/tool_play.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "analytics/event_controller.h"
#include "app/stroke_file.h"
#include "app/temporary_data_folder.h"
#include "app/tools.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "drawing/drawing_manager.h"
#include "game/game_components.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/protector.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/renderer.h"
#include "platform/services/attribution_kit.h"
#include "platform/services/data_folder.h"
#include "platform/services/settings.h"
#include "ui/result_panel.h"

namespace ink {

namespace {

constexpr const char* kGamePlayScene = "GamePlay";
// Both the step given to the engine and the one StrokeDriver advances by; they have to agree for a
// stroke's delay and speed to be in game seconds.
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr double kWaitForPlay = 30;      // seconds of game time for the level to become drawable
constexpr double kWaitForResult = 60;    // seconds after the first stroke
constexpr double kAfterWin = 3;          // at most, for the result panel to open
constexpr double kPanelSettle = 0.5;     // its opening ease
constexpr double kAfterLoss = 0.6;       // a loss replays the level by itself soon after
constexpr double kKitAnswerWait = 0.25;  // real seconds; a stuck kit only costs its events

// Collects the events of both kits in one recorder for as long as it lives. The kits are reached
// through global accessors and outlast it, so the destructor has to detach the recorder before its
// memory goes.
struct KitRecording {
    EventRecorder recorder;
    KitRecording() {
        analyticsKit().setRecorder(&recorder);
        attributionKit().setRecorder(&recorder);
    }
    ~KitRecording() {
        analyticsKit().setRecorder(nullptr);
        attributionKit().setRecorder(nullptr);
    }
};

// Counts physics steps and notes the step in which the attempt ended. As a scene
// system it runs after each whole step, contacts included.
class ResultProbe : public SceneSystem {
  public:
    explicit ResultProbe(Scene&) {}
    long steps = 0;  // completed; also the index of the step under way
    // Stays -1 until a result is seen and is then never overwritten, which makes it playLevel's
    // loop condition as well.
    long resultStep = -1;
    bool win = false;
    // Runs inside the deciding physics step, so it sees the scene before any later step moves it.
    std::function<void()> atResult;

    // The state is checked before the count goes up, so resultStep is the index of the step that
    // has just run. With 41 steps completed, a result in the next one is noted as 41, and a
    // contact in that same step was also noted as 41; playLevel relies on the two being equal.
    void fixedStep(float) override {
        GameController* game = GameController::instance;
        if (resultStep < 0 && game && game->state == GameController::STATE::RESULT) {
            resultStep = steps;
            win = game->win;
            if (atResult) atResult();
        }
        ++steps;
    }
};

// Notes the physics steps in which a finished stroke began touching a protector's
// hit box where the drawn body may kill it.
class StrokeWatcher : public Component {
  public:
    // Set by playLevel right after the component is added; until then contacts are ignored.
    ResultProbe* probe = nullptr;
    std::vector<long> killingContacts;

    void onCollisionEnter(const Collision2D& c) override { note(c); }
    void onTriggerEnter(const Collision2D& c) override { note(c); }

  private:
    // Keeps a contact only if the other object's name contains "Protect" and the level is of type
    // DRAWOBJKILL. One step may be noted several times, which does no harm as playLevel only looks
    // for a match.
    void note(const Collision2D& c) {
        if (!probe || !c.gameObject || c.gameObject->name.find("Protect") == std::string::npos) return;
        GameController* game = GameController::instance;
        LevelController* level = game ? game->levelController.get() : nullptr;
        if (!level || level->type != LevelController::TYPE::DRAWOBJKILL) return;
        auto* box = c.gameObject->getComponent<BoxProtector>();
        // Only a box whose protector has canskillbuyDrawn off is passed over; an object without a
        // box, or a box without a protector, still counts.
        if (box && box->myProtector && !box->myProtector->canskillbuyDrawn) return;
        killingContacts.push_back(probe->steps);
    }
};

// Draws the strokes one after the other as one finger: a press, a move every frame
// at the stroke's speed, and a release a frame after the last point is reached.
class StrokeDriver {
  public:
    // Keeps a reference, so the vector has to outlive the driver. Each stroke needs at least one
    // point, since feed reads the front and back of its points.
    explicit StrokeDriver(const std::vector<RecordedStroke>& strokes) : strokes_(strokes) {
        if (!strokes_.empty()) waitLeft_ = strokes_[0].delay;
    }

    // True as soon as the last release has been pushed, which can be before the game has finished
    // that stroke.
    bool done() const { return index_ >= strokes_.size(); }
    size_t index() const { return index_; }

    // What playLevel has to react to: a press, to remember the clone number, and a lift, to start
    // waiting for the finished stroke. Moves are reported as Nothing.
    enum class Fed { Nothing, Press, Lift };

    // Pushes this frame's events.
    Fed feed(Engine& engine) {
        if (done()) return Fed::Nothing;
        const RecordedStroke& s = strokes_[index_];
        switch (stage_) {
            case Stage::Waiting:
                waitLeft_ -= kFrameTime;
                // The tolerance treats a remainder that is mere rounding as elapsed. A delay of
                // 0.5 s presses on the 30th call, and a delay of 0 on the first.
                if (waitLeft_ > 1e-9) return Fed::Nothing;
                engine.input.push({InputEvent::Kind::PointerDown, toScreen(engine, s.points.front())});
                travelled_ = 0;
                length_ = pathLength(s.points);
                // A stroke of no length, such as a single point, skips the moves and is released
                // in the next frame.
                stage_ = length_ > 0 ? Stage::Drawing : Stage::Lifting;
                return Fed::Press;
            case Stage::Drawing:
                // Clamped so that the last move lands exactly on the end: at 6 units per second a
                // 0.25 unit stroke moves to 0.1, 0.2 and then 0.25.
                travelled_ = std::min(length_, travelled_ + s.speed * kFrameTime);
                engine.input.push(
                    {InputEvent::Kind::PointerMove, toScreen(engine, pointAlong(s.points, travelled_))});
                if (travelled_ >= length_) stage_ = Stage::Lifting;
                return Fed::Nothing;
            case Stage::Lifting:
                engine.input.push({InputEvent::Kind::PointerUp, toScreen(engine, s.points.back())});
                stage_ = Stage::Waiting;
                // The index moves on with the release, so the next stroke's delay runs from the
                // following frame. The bounds check keeps the last release from reading past the
                // end.
                if (++index_ < strokes_.size()) waitLeft_ = strokes_[index_].delay;
                return Fed::Lift;
        }
        return Fed::Nothing;
    }

  private:
    enum class Stage { Waiting, Drawing, Lifting };

    // The camera may have been fitted to the screen since the last frame.
    static Vec2 toScreen(Engine& engine, Vec2 world) {
        Camera* cam = Camera::firstLiveIn(engine.scene());
        // Strokes are recorded in world units while pointer events are in screen coordinates. With
        // no live camera the point is passed on unconverted.
        return cam ? cam->worldToScreenPoint(world, engine.screen) : world;
    }

    const std::vector<RecordedStroke>& strokes_;
    size_t index_ = 0;
    Stage stage_ = Stage::Waiting;
    double waitLeft_ = 0;
    // Distance along the path in world units, reset at each press; it ends equal to length_.
    double travelled_ = 0;
    double length_ = 0;
};

// Asked again after each frame instead of being kept, because a frame can leave the scene and the
// controller with it. Null means there is no game.
GameController* liveGame() {
    return GameController::instance;
}

// Draws the scene as it stands into a target of the requested size, without advancing it, so it
// can also be called in the middle of a physics step. On failure the reason is in error.
bool writeScreenshot(Engine& engine, const PlayOptions& o, std::string& error) {
    OffscreenTarget target(o.width, o.height);
    if (!target.valid()) {
        error = "no offscreen renderer for " + o.screenshot;
        return false;
    }
    target.render(engine.scene());
    return target.savePng(o.screenshot, &error);
}

}  // namespace

bool prepareGame(std::string& error) {
    static bool prepared = false;
    if (prepared) return true;
    if (!bootGameTypes(INKGUARD_RESOURCES_DIR, &error)) return false;
    // Set only after a successful boot, so a failed one is tried again on the next call.
    prepared = true;
    return true;
}

int playLevel(const PlayOptions& o, PlayOutcome& out, std::string& error) {
    if (!prepareGame(error)) return 1;
    // The run plays on a copy of the given folder: loading a record may write to the
    // store (an unreadable one is set aside), and the player's files stay untouched.
    std::error_code ec;
    if (!o.dataDir.empty() && !std::filesystem::is_directory(o.dataDir, ec)) {
        error = "--data-dir: \"" + o.dataDir + "\" is not a folder";
        return 2;
    }
    TemporaryDataFolder temp("inkguard-play-");
    if (temp.path().empty()) {
        error = "cannot create a temporary data folder";
        return 1;
    }
    if (!o.dataDir.empty()) {
        // A failed copy counts as a bad argument, as the folder came from the caller.
        std::filesystem::copy(o.dataDir, temp.path(), std::filesystem::copy_options::recursive, ec);
        if (ec) {
            error = "--data-dir: cannot read \"" + o.dataDir + "\": " + ec.message();
            return 2;
        }
    }
    // Declared before the engine and so destroyed after it: events sent while the engine shuts
    // down still find a live recorder, and the temporary folder object is still there too.
    KitRecording kits;
    // Stands in for the first scene, whose loading covers the kit's answer: the level's
    // start is then reported like any other.
    EventController::StartKitBeforeFirstLevel(kKitAnswerWait);

    Engine engine;
    engine.screen.width = o.width;
    engine.screen.height = o.height;
    // DataParam is static, so a second run in one process would otherwise start from what the
    // first one left. The catalogue has to be loaded before its count can check the level number.
    DataParam::ResetForNewRun();
    DataParam::LoadInfoLevel();
    const int count = DataParam::createLevel.count();
    if (o.level < 1 || o.level > count) {
        error = "level " + std::to_string(o.level) + " is not in the catalogue, which has " +
                (count == 0 ? std::string("no levels") : "levels 1 to " + std::to_string(count));
        return 2;
    }
    if (!engine.loadSceneNow(kGamePlayScene)) {
        error = std::string("cannot load the gameplay scene \"") + kGamePlayScene + "\"";
        return 1;
    }
    Datacontroller* data = Datacontroller::instance;
    if (!data) {
        error = std::string("the scene \"") + kGamePlayScene + "\" has no data controller";
        return 1;
    }
    // The level plays as on a return visit: no tutorial overlay and no rating prompt
    // stand between the strokes and the level.
    SaveData& save = data->saveData;
    // The player counts from 1 and the catalogue from 0, so level 12 is stored as 11. This has to
    // be set before the first frame, after which the level is expected to exist.
    save.currentLevel = o.level - 1;
    save.tut1 = save.tut2 = save.tut3 = true;
    save.rated = true;
    save.showHintHand = true;

    // Owned by this scene: the pointer is good only until another scene loads, which is why the
    // main loop compares sceneLoads before reading it.
    ResultProbe* probe = &engine.scene().system<ResultProbe>();
    // Kept apart from error because the run goes on after a failed picture; the failure is
    // reported once the outcome is filled in.
    std::string resultShotError;
    bool resultShot = false;
    if (o.atResult || (o.screenshotAtResult && !o.screenshot.empty()))
        probe->atResult = [&] {
            // Comes before the screenshot, so the picture includes whatever the callback changed
            // in the scene.
            if (o.atResult) o.atResult(engine);
            if (o.screenshotAtResult && !o.screenshot.empty())
                resultShot = writeScreenshot(engine, o, resultShotError);
        };
    // A stroke may press a button that reloads or leaves the scene, taking the probe with it.
    int sceneLoads = 0;
    // Installed after the gameplay scene has loaded, so that load is not counted. Only a change in
    // the number matters later.
    engine.onSceneLoaded = [&sceneLoads](Scene&) { ++sceneLoads; };

    engine.frame(kFrameTime);
    if (!liveGame() || !liveGame()->levelController) {
        // The template is asked for again just to word the message: a missing file, its first load
        // error, or a template that loaded but gave no level controller.
        const std::string path = DataParam::createLevel.templatePath(o.level - 1);
        const LoadResult& loaded = engine.resources.loadTemplate(path);
        error = "level " + std::to_string(o.level) + " did not load: \"" + path + "\" " +
                (loaded.missing           ? "does not exist"
                 : !loaded.errors.empty() ? "is broken: " + loaded.errors.front()
                                          : "has no level controller");
        return 1;
    }
    for (double waited = 0; liveGame()->state != GameController::STATE::PLAY; waited += kFrameTime) {
        // A result before the level was ever in PLAY is a failure too, since no stroke could have
        // been drawn.
        if (waited > kWaitForPlay || liveGame()->state == GameController::STATE::RESULT) {
            error = "level " + std::to_string(o.level) + " never became drawable";
            return 1;
        }
        engine.frame(kFrameTime);
        if (!liveGame()) {
            error = "the gameplay scene was left before the level became drawable";
            return 1;
        }
    }

    if (o.atDrawable) o.atDrawable(engine);
    // Returns before strokes are asked for, so none are needed; apart from the level number the
    // outcome keeps its defaults.
    if (o.openingOnly) {
        out.level = o.level;
        return 0;
    }
    // The callback, when set, replaces the strokes in the options entirely. The local copy also
    // keeps them alive for the driver.
    const std::vector<RecordedStroke> strokes = o.strokesAtPlay ? o.strokesAtPlay() : o.strokes;
    if (strokes.empty()) {
        error = "no strokes to draw on level " + std::to_string(o.level);
        return 1;
    }
    if (double needed = drawingTime(strokes); needed > kMaxRunGameTime) {
        char text[160];
        std::snprintf(text, sizeof text,
                      ": the strokes take %.0f s of game time to draw, over the limit of %g s a run", needed,
                      kMaxRunGameTime);
        error = "level " + std::to_string(o.level) + text;
        return 2;
    }
    StrokeDriver driver(strokes);
    // Start of the run's time limit; the wait for the level to become drawable is not charged to
    // it.
    const double drawable = engine.time.time;
    std::vector<StrokeWatcher*> watchers;
    long liftStep = -1;   // the first lift
    long aliveStep = -1;  // the level came alive: its countdown runs from the next step
    // True from a lift until the drawing manager has finished that stroke, which may take further
    // frames.
    bool awaitingStroke = false;
    double sinceEnd = 0;
    int clonesBefore = 0;
    const int attemptLoads = sceneLoads;
    // A result reached outside a physics step shows at the next one.
    while (probe->resultStep < 0) {
        // Read before feed, because a lift moves the index on and the message below would then
        // name the next stroke.
        const size_t drawing = driver.index();
        const StrokeDriver::Fed fed = driver.feed(engine);
        // Taken before the frame that handles the press, so it is the number from before this
        // stroke. If it is 3, a kept stroke leaves 4 and its object is "Drawing3", while a
        // discarded one leaves 3 again.
        if (fed == StrokeDriver::Fed::Press) clonesBefore = DrawingManager::cloneNumber;
        engine.frame(kFrameTime);
        // The loading panel showing is the attempt being left; the scene switches after its bar.
        const GameObject* loading = liveGame() ? liveGame()->loadingPanel.get() : nullptr;
        // Has to stay ahead of the code below, which reads the probe and the scene's objects.
        if (sceneLoads != attemptLoads || (loading && loading->activeInHierarchy())) {
            error = "level " + std::to_string(o.level) + ": stroke " + std::to_string(drawing + 1) +
                    " pressed a button that left the attempt before its result";
            return 1;
        }
        if (fed == StrokeDriver::Fed::Lift) {
            // The probe counts completed steps, so this is the index of the first step after the
            // frame with the lift.
            if (liftStep < 0) liftStep = probe->steps;
            awaitingStroke = true;
        }
        // A quick stroke ends a little after its lift, once the pointer has got there.
        DrawingManager* manager = liveGame() ? liveGame()->drawingManager.get() : nullptr;
        if (awaitingStroke && !(manager && manager->isDrawing())) {
            awaitingStroke = false;
            // A kept stroke keeps the number it took; a discarded one gives it back.
            if (DrawingManager::cloneNumber > clonesBefore) {
                GameObject* stroke =
                    engine.scene().find("Drawing" + std::to_string(DrawingManager::cloneNumber - 1), true);
                // Added to the outcome even if the object is not found, with zero mass and points,
                // so each stroke seen as kept has an entry.
                StrokeOutcome s;
                if (stroke) {
                    if (auto* body = stroke->getComponent<Rigidbody2D>()) s.mass = body->mass();
                    if (auto* line = stroke->getComponent<LineRenderer>();
                        line && line->positionCount() > 0) {
                        s.points = line->positionCount();
                        // Line points are local to the stroke's object. They are converted now
                        // because the body may move later and the outcome wants the ends as drawn.
                        const Affine& toWorld = stroke->worldMatrix();
                        s.first = toWorld.apply(line->getPosition(0)).xy();
                        s.last = toWorld.apply(line->getPosition(s.points - 1)).xy();
                    }
                    // Added only once the stroke is finished, so what it touched while being drawn
                    // is not noted.
                    auto* w = stroke->addComponent<StrokeWatcher>();
                    w->probe = probe;
                    watchers.push_back(w);
                }
                out.strokes.push_back(s);
            }
        }
        if (aliveStep < 0 && liveGame() && liveGame()->acitveAll) aliveStep = probe->steps;
        // Comes before the time limits, so a result in the last permitted frame still counts.
        if (probe->resultStep >= 0) break;
        if (engine.time.time - drawable > kMaxRunGameTime) {
            char text[96];
            std::snprintf(text, sizeof text, " hit the limit of %g s of game time a run", kMaxRunGameTime);
            error = "level " + std::to_string(o.level) + text + " before its result";
            return 1;
        }
        // The short circuit holds sinceEnd at 0 until the last stroke has been lifted, so the 60 s
        // run from there and a long series of strokes does not use them up.
        if (liftStep >= 0 && driver.done() && (sinceEnd += kFrameTime) > kWaitForResult) {
            error = "level " + std::to_string(o.level) + " had no result " +
                    std::to_string(int(kWaitForResult)) +
                    " s after the stroke (did the stroke start the level?)";
            return 1;
        }
        if (!liveGame()) {
            error = "the gameplay scene was left before the result";
            return 1;
        }
    }

    out.level = o.level;
    out.win = probe->win;
    // Timing starts at the level coming alive, else at the first lift, else at the result step
    // itself, which gives one step.
    const long endStep = aliveStep >= 0 ? aliveStep : liftStep >= 0 ? liftStep : probe->resultStep;
    // Both ends are counted: alive at step 120 and decided in step 419 makes 419 + 1 - 120 = 300
    // steps. A frame may run more steps after the deciding one, putting the start past the result,
    // and the clamp then gives 0.
    out.physicsTime =
        std::max(0L, probe->resultStep + 1 - endStep) * static_cast<double>(Time::kFixedDeltaTime);
    // The drawing is blamed only for a lost attempt, and only if a killing contact began in the
    // very step that decided it; earlier touches do not count.
    if (!out.win)
        for (auto* w : watchers)
            for (long step : w->killingContacts)
                if (step == probe->resultStep) out.killedByDraw = true;

    // The result sequence goes on a little, for its analytics and the picture.
    GameController* game = liveGame();
    const int resultLoads = sceneLoads;
    double panelShown = 0;
    for (double t = 0; t < (out.win ? kAfterWin : kAfterLoss); t += kFrameTime) {
        // A win ends early once the panel has been showing for more than kPanelSettle. The time
        // adds up only while the panel is active, and kAfterWin bounds the wait if it never opens.
        if (out.win && game->resultPanel && game->resultPanel->gameObject()->activeInHierarchy() &&
            (panelShown += kFrameTime) > kPanelSettle)
            break;
        engine.frame(kFrameTime);
        // Leaves the loop before game is used again, as a new scene or controller means the
        // pointer may no longer be good.
        if (sceneLoads != resultLoads || liveGame() != game) break;
    }
    out.events = kits.recorder.events;
    // Without the requested picture the run returns 1, even though the outcome is already
    // complete.
    if (o.screenshotAtResult && !o.screenshot.empty() && !resultShot) {
        error = resultShotError.empty() ? "no result frame for " + o.screenshot : resultShotError;
        return 1;
    }
    // Without the result-frame option the picture shows the scene after the extra frames above.
    if (!o.screenshotAtResult && !o.screenshot.empty() && !writeScreenshot(engine, o, error)) return 1;
    return 0;
}

Json outcomeJson(const PlayOutcome& r) {
    Json j = Json::object();
    j["level"] = r.level;
    j["result"] = r.win ? "win" : "lose";
    // Rounded to the millisecond, so 12.34567 is printed as 12.346; masses keep four decimals and
    // positions three.
    j["physicsTime"] = std::round(r.physicsTime * 1000) / 1000;
    j["killedByDraw"] = r.killedByDraw;
    // The top-level mass and points are those of the first finished stroke, or 0 if there is none;
    // the full list follows under "strokes".
    j["mass"] = r.strokes.empty() ? 0.0 : std::round(r.strokes.front().mass * 1e4) / 1e4;
    j["points"] = r.strokes.empty() ? 0 : r.strokes.front().points;
    Json strokes = Json::array();
    for (const auto& s : r.strokes)
        strokes.push_back({{"mass", std::round(s.mass * 1e4) / 1e4},
                           {"points", s.points},
                           {"first", {std::round(s.first.x * 1e3) / 1e3, std::round(s.first.y * 1e3) / 1e3}},
                           {"last", {std::round(s.last.x * 1e3) / 1e3, std::round(s.last.y * 1e3) / 1e3}}});
    j["strokes"] = strokes;
    Json events = Json::array();
    for (const auto& e : r.events) {
        Json params = Json::object();
        for (const auto& [k, v] : e.params) params[k] = v;
        events.push_back({{"kit", e.kit}, {"event", e.event}, {"params", params}});
    }
    j["events"] = events;
    return j;
}

// Only declares the subcommand and its options; the work is in the returned runner, to be called
// after the command line has been parsed.
ToolRunner addPlayTool(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("play", "Play one level headless with recorded strokes and print the result");
    struct Args {
        int level = 0;
        std::string strokeFile, dataDir, settingsFile, screenshot;
        bool resultFrame = false;
    };
    // The options are bound to these fields and are filled in by a parse that happens after this
    // function has returned. The runner shares ownership, so it has to be kept until then.
    auto args = std::make_shared<Args>();
    CLI::App* root = &app;
    cmd->add_option("--level", args->level, "Level number, 1 for the first catalogue entry")->required();
    cmd->add_option("--stroke", args->strokeFile,
                    "JSON file of the strokes to draw: a list of strokes, each a list of [x, y] world points "
                    "or {\"points\": [...], \"delay\": seconds, \"speed\": units per second}")
        ->required();
    cmd->add_option(
        "--data-dir", args->dataDir,
        "Data folder whose record the run starts from; the run plays on a copy (default: a fresh one)");
    cmd->add_option("--settings", args->settingsFile, "Settings file over the authored values");
    cmd->add_option("--screenshot", args->screenshot, "Write the frame of the result as a PNG");
    cmd->add_flag("--result-frame", args->resultFrame,
                  "Take the screenshot in the physics step that decided the result, before the result panel");
    // Errors go to stderr and the JSON line to stdout, so a script can read the result alone. The
    // app is held by plain pointer and has to outlive the runner.
    return [args, root] {
        std::string error;
        PlayOptions o;
        o.level = args->level;
        o.dataDir = args->dataDir;
        // The program's own --data-dir, given before the subcommand, counts too.
        if (o.dataDir.empty())
            if (auto* global = root->get_option_no_throw("--data-dir"); global && global->count() > 0)
                o.dataDir = global->as<std::string>();
        o.screenshot = args->screenshot;
        o.screenshotAtResult = args->resultFrame;
        // Found out before the run rather than after it.
        if (!o.screenshot.empty()) {
            // Made absolute first because a bare "shot.png" has an empty parent path, which would
            // fail the folder check; this way it resolves to the current folder.
            const std::filesystem::path folder = std::filesystem::absolute(o.screenshot).parent_path();
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec)) {
                std::cerr << "play: --screenshot: the folder \"" << folder.string() << "\" does not exist\n";
                return 2;
            }
        }
        auto strokes = readStrokeFile(args->strokeFile, &error);
        if (!strokes) {
            std::cerr << "play: " << error << "\n";
            return 2;
        }
        o.strokes = std::move(*strokes);
        if (!args->settingsFile.empty() && !Settings::load(args->settingsFile, &error)) {
            std::cerr << "play: --settings: " << error << "\n";
            return 2;
        }
        PlayOutcome outcome;
        int code = playLevel(o, outcome, error);
        // A failed run prints no JSON, even if part of the outcome was filled in, and playLevel's
        // code becomes the tool's own.
        if (code != 0) {
            std::cerr << "play: " << error << "\n";
            return code;
        }
        std::cout << outcomeJson(outcome).dump() << "\n";
        return 0;
    };
}

}  // namespace ink
