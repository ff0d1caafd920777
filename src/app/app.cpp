#include "app/app.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/platform_components.h"
#include "platform/project_settings.h"

namespace ink {

namespace {

struct Options {
    bool headless = false;
    std::string scene = "Empty";
    double seconds = 1.0;
    double frameTime = 1.0 / 60.0;
};

bool bootEngine(Engine& engine) {
    std::string error;
    if (!ProjectSettings::instance().load(engine.resources.root() + "/ProjectSettings.json", &error)) {
        std::cerr << "inkguard: " << error << "\n";
        return false;
    }
    registerPlatformComponents();
    return true;
}

int runHeadless(const Options& o) {
    Engine engine;
    if (!bootEngine(engine)) return 1;
    if (!engine.loadSceneNow(o.scene)) {
        std::cerr << "inkguard: cannot load scene \"" << o.scene << "\"\n";
        return 1;
    }
    engine.runFor(o.seconds, static_cast<float>(o.frameTime));
    return 0;
}

}  // namespace

int runApp(int argc, char** argv) {
    CLI::App app{"Inkguard: draw one line, keep everyone safe."};
    Options o;
    app.add_flag("--headless", o.headless, "Run the game loop without a window");
    app.add_option("--scene", o.scene, "Scene to open");
    app.add_option("--seconds", o.seconds, "Seconds of game time to run (headless)")->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", o.frameTime, "Fixed frame time in seconds (headless)")
        ->check(CLI::Range(0.001, 0.25));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    // Until the window exists every run is headless.
    return runHeadless(o);
}

}  // namespace ink
