#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "app/tool_play.h"
#include "app/tools.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/event_system.h"

namespace ink {

namespace {

// Free of colliders (the pointer object aside) in a box around the segment, and
// of interface: a press on a button would not count as drawing.
bool clearAround(const Camera* cam, Vec2 a, Vec2 b, float margin) {
    const Screen& screen = Engine::current().screen;
    for (float t = 0; t <= 1.001f; t += 0.25f) {
        Vec2 c = lerp(a, b, t);
        if (cam && EventSystem::of(currentScene()).raycast(cam->worldToScreenPoint(c, screen)).object)
            return false;
        for (float dx = -margin; dx <= margin + 1e-4f; dx += margin / 2)
            for (float dy = -margin; dy <= margin + 1e-4f; dy += margin / 2)
                for (Collider2D* hit : Physics2D::overlapPointAll(c + Vec2{dx, dy}))
                    if (hit->gameObject()->name != "MousePointer") return false;
    }
    return true;
}

// A short line in the lowest empty spot along either side of the view, so the body
// falls out of the way rather than onto the level.
std::vector<RecordedStroke> uselessStroke() {
    Camera* cam = Camera::firstLiveIn(currentScene());
    const Screen& screen = Engine::current().screen;
    Vec2 lo = cam ? cam->screenToWorldPoint({0, 0}, screen) : Vec2{-3, -5};
    Vec2 hi = cam ? cam->screenToWorldPoint({float(screen.width), float(screen.height)}, screen) : Vec2{3, 5};
    constexpr float inset = 0.5f, len = 0.6f, margin = 0.4f;
    Vec2 start{lo.x + inset, lo.y + inset};
    bool found = false;
    for (float y = lo.y + inset; y < hi.y - inset && !found; y += 0.25f)
        for (float x : {lo.x + inset, hi.x - inset - len})
            if (clearAround(cam, {x, y}, {x + len, y}, margin)) {
                start = {x, y};
                found = true;
                break;
            }
    RecordedStroke s;
    s.points = {start, start + Vec2{len / 2, 0}, start + Vec2{len, 0}};
    return {s};
}

struct Check {
    bool ok = false;
    std::string line;
};

Check playOnce(int level, const std::string& what, PlayOptions o, bool expectWin) {
    o.level = level;
    PlayOutcome outcome;
    std::string error;
    Check c;
    const std::string head = "level " + std::to_string(level) + ", " + what + ": ";
    if (playLevel(o, outcome, error) != 0) {
        c.line = head + "FAILED: " + error;
        return c;
    }
    const char* result = outcome.win ? "win" : "lose";
    c.ok = outcome.win == expectWin;
    c.line = head + result + " after " + std::to_string(outcome.physicsTime).substr(0, 4) + " s" +
             (c.ok ? "" : std::string(" FAILED: expected ") + (expectWin ? "win" : "lose"));
    return c;
}

}  // namespace

ToolRunner addValidateLevelsTool(CLI::App& app) {
    auto solutionsDir = std::make_shared<std::string>(std::string(INKGUARD_RESOURCES_DIR) + "/solutions");
    auto* cmd = app.add_subcommand(
        "validate-levels",
        "Play every catalogue level with its solution (LevelN.json in the solutions folder), which must win, "
        "and with a useless stroke, which must lose");
    cmd->add_option("--solutions", *solutionsDir, "Folder of the solution strokes")->capture_default_str();
    auto speed = std::make_shared<double>(0);
    cmd->add_option("--speed", *speed, "Draw every solution stroke at this many world units per second")
        ->check(CLI::Range(RecordedStroke::kMinSpeed, RecordedStroke::kMaxSpeed));
    return [solutionsDir, speed] {
        std::string error;
        if (!prepareGame(error)) {
            std::cerr << "validate-levels: " << error << "\n";
            return 1;
        }
        int count = 0;
        std::vector<int> prefabs;
        {
            Engine probe;  // the catalogue reads through the running engine's resources
            DataParam::ResetForNewRun();
            DataParam::LoadInfoLevel();
            for (const auto& entry : DataParam::createLevel.info) prefabs.push_back(entry.prefab);
            count = static_cast<int>(prefabs.size());
        }
        if (count == 0) {
            std::cerr << "validate-levels: the level catalogue is empty\n";
            return 1;
        }
        const std::string solutions = *solutionsDir + "/";
        int failed = 0;
        for (int n = 1; n <= count; ++n) {
            const std::string file = solutions + "Level" + std::to_string(prefabs[n - 1]) + ".json";
            std::vector<Check> checks;
            if (auto strokes = readStrokeFile(file, &error)) {
                PlayOptions o;
                o.strokes = std::move(*strokes);
                if (*speed > 0)
                    for (auto& stroke : o.strokes) stroke.speed = *speed;
                checks.push_back(playOnce(n, "solution", o, true));
            } else {
                checks.push_back({false, "level " + std::to_string(n) + ", solution: FAILED: " + error});
            }
            PlayOptions useless;
            useless.strokesAtPlay = uselessStroke;
            checks.push_back(playOnce(n, "useless stroke", useless, false));
            for (const auto& c : checks) {
                (c.ok ? std::cout : std::cerr) << c.line << "\n";
                if (!c.ok) ++failed;
            }
        }
        std::cout << "validate-levels: " << 2 * count - failed << " passed, " << failed << " failed\n";
        return failed == 0 ? 0 : 1;
    };
}

}  // namespace ink
