#include "app/app.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <vector>

#include "app/tools.h"
#include "game/game_components.h"

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/platform_components.h"
#include "platform/project_settings.h"
#include "platform/renderer.h"
#include "platform/window.h"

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
};

bool bootEngine(Engine& engine, const Options& o) {
    std::string error;
    if (!ProjectSettings::instance().load(engine.resources.root() + "/ProjectSettings.json", &error)) {
        std::cerr << "inkguard: " << error << "\n";
        return false;
    }
    registerPlatformComponents();
    registerGameComponents();
    engine.screen.width = o.width;
    engine.screen.height = o.height;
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

int runHeadless(const Options& o) {
    Engine engine;
    if (!bootEngine(engine, o)) return 1;
    std::optional<ScriptedInput> script;
    if (!o.inputScript.empty() && !attachInputScript(engine, o.inputScript, script)) return 1;
    engine.runFor(o.seconds, static_cast<float>(o.frameTime));
    engine.onFrameStart = nullptr;
    if (o.screenshot.empty()) return 0;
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

int runWindowed(const Options& o) {
    Engine engine;
    if (!bootEngine(engine, o)) return 1;
    return runWindow(engine, {o.width, o.height, "Inkguard"});
}

}  // namespace

int runApp(int argc, char** argv) {
    CLI::App app{"Inkguard: draw one line, keep everyone safe."};
    Options o;
    app.add_flag("--headless", o.headless, "Run the game loop without a window");
    app.add_option("--scene", o.scene, "Scene to open (default: Demo in a window, Empty headless)");
    app.add_option("--seconds", o.seconds, "Seconds of game time to run (headless)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", o.frameTime, "Fixed frame time in seconds (headless)")
        ->check(CLI::Range(0.001, 0.25));
    app.add_option("--screenshot", o.screenshot, "Write the last frame as a PNG (runs headless)");
    app.add_option("--input", o.inputScript, "Play touches and keys from a JSON script (headless)");
    app.add_option("--width", o.width, "Screen width in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--height", o.height, "Screen height in pixels")->check(CLI::Range(16, 8192));
    const std::vector<std::pair<CLI::App*, ToolRunner>> tools = [&app] {
        std::vector<std::pair<CLI::App*, ToolRunner>> list;
        for (auto add : {addLevelCatalogueTool, addLevelLoadTool, addPlayTool, addValidateLevelsTool}) {
            ToolRunner run = add(app);
            list.emplace_back(app.get_subcommands({}).back(), std::move(run));
        }
        return list;
    }();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    for (const auto& [command, run] : tools)
        if (command->parsed()) return run();
    bool headless = o.headless || !o.screenshot.empty();
    if (o.scene.empty()) o.scene = headless ? "Empty" : "Demo";
    return headless ? runHeadless(o) : runWindowed(o);
}

}  // namespace ink
