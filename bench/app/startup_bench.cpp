// From the process start to the first drawn frame, as a player meets it: the built
// game is started afresh each iteration (its own libraries, fonts, store and first
// scene) and reports its start-up phases, which become counters. Headless it opens
// the first scene ("Loading") and draws one frame offscreen; in a window (when a
// display is there, e.g. Xvfb with DISPLAY set) it closes after its first frame.
// "warm" iterations share one data folder (the sound cache in it filled); "cold"
// ones start on an empty one.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "build_paths.h"
#include "platform/core/json.h"

extern char** environ;

namespace ink {
namespace {

struct Run {
    bool ok = false;
    std::map<std::string, double> phases;  // ms since the launch
    std::string error;
};

// Starts the game with the launch moment in its environment, so its phases count the loader too.
Run launch(const std::vector<std::string>& args, bool keepDisplay) {
    Run run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (keepDisplay || std::string_view(*e).substr(0, 8) != "DISPLAY=") env.emplace_back(*e);
    std::vector<std::string> argv{INKGUARD_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addclose(&files, out[0]);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const auto launched = std::chrono::steady_clock::now().time_since_epoch();
    env.push_back("INKGUARD_LAUNCHED_AT=" +
                  std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(launched).count()));
    auto pointers = [](std::vector<std::string>& v) {
        std::vector<char*> p;
        for (auto& s : v) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    auto argp = pointers(argv), envp = pointers(env);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argp[0], &files, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.error = "the game did not run to its first frame";
        return run;
    }
    const size_t line = text.rfind("{\"frames\"");
    auto doc = line == std::string::npos ? std::nullopt : parseJson(text.substr(line), "frame stats");
    if (!doc || !doc->contains("startupMs")) {
        run.error = "no frame stats from the game";
        return run;
    }
    for (const auto& [name, ms] : (*doc)["startupMs"].items()) run.phases[name] = ms.get<double>();
    run.ok = run.phases.count("firstFrame") == 1;
    return run;
}

void startUp(benchmark::State& state, bool windowed, bool warm) {
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under Xvfb with DISPLAY set to time the window)");
        return;
    }
    const auto root =
        std::filesystem::temp_directory_path() / ("inkguard-startup-bench-" + std::to_string(getpid()));
    std::vector<std::string> mode =
        windowed ? std::vector<std::string>{"--first-frame"}
                 : std::vector<std::string>{"--headless", "--scene", "Loading", "--seconds", "0.016"};
    auto argsFor = [&](const std::string& folder) {
        std::vector<std::string> args{"--data-dir", folder, "--frame-stats"};
        args.insert(args.end(), mode.begin(), mode.end());
        return args;
    };
    if (warm) launch(argsFor((root / "warm").string()), windowed);  // fills the cache
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state) {
        const auto folder = warm ? root / "warm" : root / ("cold" + std::to_string(runs));
        Run run = launch(argsFor(folder.string()), windowed);
        if (!warm) std::filesystem::remove_all(folder);
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.phases["firstFrame"] / 1000.0);
        for (const auto& [name, ms] : run.phases) sums[name] += ms;
        ++runs;
    }
    std::filesystem::remove_all(root);
    for (const auto& [name, sum] : sums) state.counters[name + "_ms"] = sum / runs;
}

void BM_StartUpHeadlessCold(benchmark::State& s) {
    startUp(s, false, false);
}
void BM_StartUpHeadlessWarm(benchmark::State& s) {
    startUp(s, false, true);
}
void BM_StartUpWindowCold(benchmark::State& s) {
    startUp(s, true, false);
}
void BM_StartUpWindowWarm(benchmark::State& s) {
    startUp(s, true, true);
}

// Each iteration is a whole process: a few are enough, and the time is the game's own.
BENCHMARK(BM_StartUpHeadlessCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_StartUpHeadlessWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_StartUpWindowCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_StartUpWindowWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace ink
