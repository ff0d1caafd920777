#include "app/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

#include "analytics/event_controller.h"
#include "app/demo_components.h"
#include "app/tools.h"
#include "game/game_components.h"

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/frame_stats.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/resource_folder.h"
#include "platform/render/font_finder.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"

namespace ink {

namespace {

struct Options {
    bool headless = false;
    std::string scene;  // empty: the mode's default
    double seconds = 1.0;
    double frameTime = 1.0 / 60.0;
    std::string screenshot;
    std::string inputScript;
    int width = 540;
    int height = 960;
    std::string dataDir;       // empty: the per-user folder
    std::string settingsFile;  // empty: only the data folder's settings.json
    std::string resourcesDir;  // empty: found as resource_folder.h says
    bool frameStats = false;
    bool firstFrameOnly = false;
};

// An example for the --help of each tool whose description has none, and one for the program.
struct ToolExample {
    const char* tool;
    const char* example;
};
constexpr ToolExample kExamples[] = {
    {"level-catalogue", "inkguard level-catalogue --max-count 6"},
    {"level-load", "inkguard level-load resources/Level/Level3.json --screenshot level3.png"},
    {"play", "inkguard play --level 1 --stroke solution.json --screenshot level1.png"},
    {"render-icon", "inkguard render-icon --out icons"},
    {"run", "inkguard run --script first_session.json --headless"},
    {"validate-levels", "inkguard validate-levels --solutions my-solutions"},
};
constexpr const char* kProgramExample =
    "Example: inkguard --headless --scene GamePlay --seconds 3 --screenshot start.png\n"
    "Tools: inkguard TOOL --help says what each does.";

// Every translation's text, so the font chosen has each character the game can show.
std::string shippedText(const std::string& resourcesDir) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(resourcesDir + "/Localization", ec)) {
        if (entry.path().extension() != ".json") continue;
        JsonError error;
        if (auto doc = readJsonFile(entry.path().string(), &error); doc && doc->is_object())
            for (const auto& [key, value] : doc->items())
                if (value.is_string()) text += value.get<std::string>() + "\n";
    }
    return text;
}

// Text that cannot be drawn stops the program here rather than leaving every label empty.
bool checkFonts(const std::string& resourcesDir) {
    std::string error;
    if (chooseFonts(shippedText(resourcesDir), &error)) return true;
    std::cerr << "inkguard: " << error << "\n";
    return false;
}

// Applies the global options every mode shares, tools included: where the player's
// files live and the settings over authored values. False on a settings file the
// player named that cannot be used.
// A tool run reads the player's own settings file only when pointed at a data folder,
// so a developer's settings never change what the tools report.
bool setUpRun(const Options& o, bool tool) {
    setDataFolder(o.dataDir.empty() ? defaultDataDir() : o.dataDir);
    std::string error;
    if ((!tool || !o.dataDir.empty()) && !Settings::loadFromDataFolder(&error))
        std::cerr << "inkguard: " << error << " (ignored)\n";
    if (!o.settingsFile.empty() && !Settings::load(o.settingsFile, &error)) {
        std::cerr << "inkguard: --settings: " << error << "\n";
        return false;
    }
    // Numbers in saves and downloads are read and written the same way on every machine.
    Device::setCulture("en-us");
    return true;
}

// Closing the game is the app losing focus for good: components hear it (the
// record is saved there) before anything shuts down.
void endSession(Engine& engine) {
    engine.setApplicationFocus(false);
    engine.setApplicationPause(true);
}

// Rendered sounds are kept here, in the data folder, between runs.
constexpr const char* kSoundCacheFolder = "cache/sounds";

// The window opens the game as a player meets it: the first scene, which loads the menu.
constexpr const char* kFirstScene = "Loading";

// Long enough for a working kit, short enough that a stuck one is not felt.
constexpr double kKitAnswerWait = 0.25;

bool bootEngine(Engine& engine, const Options& o) {
    std::string error;
    if (!bootGameTypes(engine.resources.root(), &error)) {
        std::cerr << "inkguard: " << error << "\n";
        return false;
    }
    registerDemoComponents();
    // The first scene's loading covers the kit's answer; a scene opened straight onto a
    // level gives it a moment before anything runs.
    if (o.scene == kFirstScene)
        EventController::StartKit();
    else
        EventController::StartKitBeforeFirstLevel(kKitAnswerWait);
    if (!engine.loadSceneNow(o.scene)) {
        std::cerr << "inkguard: cannot load scene \"" << o.scene << "\"\n";
        return false;
    }
    return true;
}

// Touches and keys played from a file, for headless runs that need a player.
bool attachInputScript(Engine& engine, const std::string& path, std::optional<ScriptedInput>& script) {
    JsonError jsonError;
    auto doc = readJsonFile(path, &jsonError);
    std::string error;
    if (doc) script = ScriptedInput::fromJson(*doc, &error);
    if (!script) {
        std::cerr << "inkguard: input script " << (doc ? path + ": " + error : jsonError.message) << "\n";
        return false;
    }
    engine.onFrameStart = [&engine, &script] {
        script->feed(engine.time.realtimeSinceStartup, engine.input);
    };
    return true;
}

int writeScreenshot(Engine& engine, const Options& o) {
    OffscreenTarget target(o.width, o.height);
    if (!target.valid()) {
        std::cerr << "inkguard: no offscreen renderer\n";
        return 1;
    }
    target.render(engine.scene());
    std::string error;
    if (!target.savePng(o.screenshot, &error)) {
        std::cerr << "inkguard: " << error << "\n";
        return 1;
    }
    return 0;
}

// The headless loop with every frame also drawn offscreen, so its cost is measured like a window's.
void runMeasured(Engine& engine, const Options& o) {
    OffscreenTarget target(o.width, o.height);
    FrameStats& stats = FrameStats::instance();
    stats.setDrawPath("raster", "offscreen");
    const double end = engine.time.realtimeSinceStartup + o.seconds - 1e-9;
    while (engine.time.realtimeSinceStartup < end && !engine.quitRequested) {
        stats.beginFrame();
        engine.frame(static_cast<float>(o.frameTime));
        stats.enter(FramePhase::Render);
        if (target.valid()) target.render(engine.scene());
        stats.endFrame();
        stats.markStartup("firstFrame");
    }
}

int runHeadless(Options o) {
    if (!o.screenshot.empty() && !checkFonts(resourceFolder())) return 1;
    // Otherwise text drawn offscreen (--frame-stats) waits for fonts looked up meanwhile.
    if (o.screenshot.empty())
        chooseFontsInBackground([folder = resourceFolder()] { return shippedText(folder); });
    Device::setServiceMode(ServiceMode::Recorded);
    openAudio(true);
    FrameStats::instance().markStartup("audio");
    Engine engine;
    if (o.scene.empty()) o.scene = "Empty";
    engine.screen.width = o.width;
    engine.screen.height = o.height;
    if (!bootEngine(engine, o)) return 1;
    FrameStats::instance().markStartup("boot");
    std::optional<ScriptedInput> script;
    if (!o.inputScript.empty() && !attachInputScript(engine, o.inputScript, script)) return 1;
    if (o.frameStats)
        runMeasured(engine, o);
    else
        engine.runFor(o.seconds, static_cast<float>(o.frameTime));
    engine.onFrameStart = nullptr;
    int code = o.screenshot.empty() ? 0 : writeScreenshot(engine, o);
    endSession(engine);
    if (o.frameStats) std::cout << FrameStats::instance().json() << std::endl;
    return code;
}

int runWindowed(Options o) {
    // Fonts are looked up while the window opens: the first frame needs them.
    chooseFontsInBackground([folder = resourceFolder()] { return shippedText(folder); });
    Device::setServiceMode(ServiceMode::Live);
    audioClips().setCacheFolder(dataFile(kSoundCacheFolder));
    Engine engine;
    if (o.scene.empty()) o.scene = kFirstScene;
    int frame = 0;
    engine.onFrameStart = [&engine, &frame, o] {
        // Sound is not needed to see the game, and its start (a library, a device,
        // synthesis) would only compete with the window's: it begins once the first
        // frame is up, and what was asked to play meanwhile starts when it is ready.
        if (++frame == 2) {
            openAudioInBackground();
            audioClips().preloadAll();
        }
        pumpAudio();
        // Timing the start-up: the frame after the first drawn one closes the window.
        if (o.firstFrameOnly && FrameStats::instance().startupMarked("firstFrame"))
            engine.quitRequested = true;
    };
    WindowOptions window{o.width, o.height, "Inkguard"};
    // The first scene boots into the open window, at its size.
    window.whenOpen = [&engine, &o] {
        // Text that cannot be drawn stops the program rather than leaving every label empty.
        if (std::string error; !gameFonts(&error)) {
            std::cerr << "inkguard: " << error << "\n";
            return false;
        }
        if (!bootEngine(engine, o)) return false;
        FrameStats::instance().markStartup("boot");
        return true;
    };
    // The window reports the focus loss itself when the player closes it.
    int code = runWindow(engine, window);
    if (o.frameStats) std::cout << FrameStats::instance().json() << std::endl;
    return code;
}

}  // namespace

int runApp(int argc, char** argv) {
    CLI::App app{"Inkguard: draw one line, keep everyone safe."};
    Options o;
    app.add_flag("--headless", o.headless, "Run the game loop without a window");
    app.add_option("--scene", o.scene,
                   "Scene to open (default: the first scene, Loading, in a window; Empty headless)");
    app.add_option("--seconds", o.seconds, "Seconds of game time to run (headless)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", o.frameTime, "Fixed frame time in seconds (headless)")
        ->check(CLI::Range(0.001, 0.25));
    app.add_option("--screenshot", o.screenshot, "Write the last frame as a PNG (runs headless)");
    app.add_option("--input", o.inputScript, "Play touches and keys from a JSON script (headless)");
    app.add_option("--width", o.width, "Screen width in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--height", o.height, "Screen height in pixels")->check(CLI::Range(16, 8192));
    app.add_option(
        "--data-dir", o.dataDir,
        "Folder of the player's files: store, journal, settings (default: " + defaultDataDir() + ")");
    app.add_option("--settings", o.settingsFile, "JSON file of settings over the authored values");
    app.add_flag(
        "--frame-stats", o.frameStats,
        "At the end, print frame time per phase (logic, physics, animation, render, present) and the "
        "start-up times as one JSON line; headless frames are then drawn offscreen too");
    app.add_flag(
        "--first-frame", o.firstFrameOnly,
        "Close the window once it has drawn its first frame (with --frame-stats: time the start-up)");
    app.add_option(
        "--resources", o.resourcesDir,
        "Folder of the game's resources (default: $INKGUARD_RESOURCES, else ../share/inkguard beside "
        "the program, else the checkout of an uninstalled build)");
    app.set_version_flag("--version", std::string("Inkguard ") + INKGUARD_VERSION,
                         "Print the name and version");
    app.footer(kProgramExample);
    const std::vector<std::pair<CLI::App*, ToolRunner>> tools = [&app] {
        std::vector<std::pair<CLI::App*, ToolRunner>> list;
        for (auto add : {addLevelCatalogueTool, addLevelLoadTool, addLevelSheetTool, addEditTool, addPlayTool,
                         addRenderIconTool, addRunTool, addValidateLevelsTool}) {
            ToolRunner run = add(app);
            CLI::App* tool = app.get_subcommands({}).back();
            for (const ToolExample& e : kExamples)
                if (tool->get_name() == e.tool) tool->footer(std::string("Example: ") + e.example);
            list.emplace_back(tool, std::move(run));
        }
        return list;
    }();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    const auto chosen =
        std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t.first->parsed(); });
    ResourceFolderChoice resources = chooseResourceFolder(o.resourcesDir);
    if (!resources.error.empty()) {
        std::cerr << "inkguard: " << resources.error << "\n";
        return 1;
    }
    setResourceFolder(resources.folder);
    if (!setUpRun(o, chosen != tools.end())) return 2;
    // A tool that draws a picture needs the font as much as the window does.
    if (chosen != tools.end()) {
        const CLI::Option* picture = chosen->first->get_option_no_throw("--screenshot");
        if (picture && picture->count() > 0 && !checkFonts(resourceFolder())) return 1;
    }
    FrameStats::instance().markStartup("settings");
    int code = chosen != tools.end() ? chosen->second() : -1;
    if (code < 0) code = o.headless || !o.screenshot.empty() ? runHeadless(o) : runWindowed(o);
    // Clip workers still busy (a quick quit) finish before anything they use is torn down.
    audioClips().clear();
    shutDownSdl();
    return code;
}

}  // namespace ink
