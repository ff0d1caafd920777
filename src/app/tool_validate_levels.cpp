#include <CLI/CLI.hpp>

#include <algorithm>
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

// The visible world of the gameplay camera.
struct View {
    Vec2 lo, hi;
};
View visibleWorld() {
    Camera* cam = Camera::firstLiveIn(currentScene());
    const Screen& screen = Engine::current().screen;
    if (!cam) return {{-3, -5}, {3, 5}};
    return {cam->screenToWorldPoint({0, 0}, screen),
            cam->screenToWorldPoint({float(screen.width), float(screen.height)}, screen)};
}

// A short line in the lowest empty spot along either side of the view, so the body
// falls out of the way rather than onto the level.
std::vector<RecordedStroke> uselessStroke() {
    Camera* cam = Camera::firstLiveIn(currentScene());
    const auto [lo, hi] = visibleWorld();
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

// The strokes a player tries without thinking: a line straight across the screen, or
// a wall straight up from the floor. From the first level that is no tutorial, at most
// one of them may win.
constexpr int kFirstLevelWithoutLazyWin = 4;
constexpr int kMaxLazyWins = 1;
struct LazyLine {
    std::string name;
    bool horizontal;
    float at;  // height (horizontal) or x (vertical), as a fraction of the view
};
const std::vector<LazyLine>& lazyLines() {
    static const std::vector<LazyLine> lines = [] {
        std::vector<LazyLine> out;
        for (float f : {0.2f, 0.32f, 0.44f, 0.56f, 0.68f, 0.8f})
            out.push_back({"across at " + std::to_string(int(f * 100)) + "% height", true, f});
        for (float f : {0.15f, 0.3f, 0.5f, 0.7f, 0.85f})
            out.push_back({"up from the floor at " + std::to_string(int(f * 100)) + "% width", false, f});
        return out;
    }();
    return lines;
}

// The top of the lowest solid surface at x, or the bottom of the view where there is none:
// a wall is drawn standing on the floor, not from below it.
float floorAt(float x, const View& v) {
    auto solidAt = [x](float y) {
        for (Collider2D* c : Physics2D::overlapPointAll({x, y}))
            if (!c->isTrigger() && c->gameObject()->name != "MousePointer") return true;
        return false;
    };
    float y = v.lo.y + 0.05f;
    while (y < v.hi.y && !solidAt(y)) y += 0.05f;
    if (y >= v.hi.y) return v.lo.y + 0.1f;
    while (y < v.hi.y && solidAt(y)) y += 0.05f;
    return y;
}

std::vector<RecordedStroke> lazyStroke(const LazyLine& line) {
    const View v = visibleWorld();
    const Vec2 size = v.hi - v.lo;
    Vec2 a, b;
    if (line.horizontal) {
        const float y = v.lo.y + size.y * line.at;
        a = {v.lo.x + 0.25f, y};
        b = {v.hi.x - 0.25f, y};
    } else {
        const float x = v.lo.x + size.x * line.at;
        a = {x, floorAt(x, v) + 0.15f};
        b = {x, std::max(v.lo.y + size.y * 0.55f, a.y + 2.5f)};
    }
    RecordedStroke s;
    const int steps = std::max(2, int(distance(a, b) / 0.25f));
    for (int i = 0; i <= steps; ++i) s.points.push_back(lerp(a, b, float(i) / float(steps)));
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

// One check for the whole set: which lazy lines win, failed when more than one does.
Check playLazyLines(int level) {
    Check c;
    std::vector<std::string> winners;
    int refused = 0;
    for (const LazyLine& line : lazyLines()) {
        PlayOptions o;
        o.level = level;
        o.strokesAtPlay = [line] { return lazyStroke(line); };
        PlayOutcome outcome;
        std::string error;
        const int code = playLevel(o, outcome, error);
        if (code == 2) {
            c.line = "level " + std::to_string(level) + ", lazy line " + line.name + ": FAILED: " + error;
            return c;
        }
        // A line the level does not take (begun where no stroke may start) wins nothing.
        if (code != 0) {
            ++refused;
            continue;
        }
        if (outcome.win) winners.push_back(line.name);
    }
    c.ok = int(winners.size()) <= kMaxLazyWins;
    c.line = "level " + std::to_string(level) + ", lazy lines: " + std::to_string(winners.size()) + " of " +
             std::to_string(lazyLines().size()) + " win";
    for (size_t i = 0; i < winners.size(); ++i) c.line += (i ? ", " : " (") + winners[i];
    if (!winners.empty()) c.line += ")";
    if (refused > 0) c.line += ", " + std::to_string(refused) + " not taken";
    if (!c.ok) c.line += " FAILED: at most " + std::to_string(kMaxLazyWins) + " may win";
    return c;
}

}  // namespace

ToolRunner addValidateLevelsTool(CLI::App& app) {
    auto solutionsDir = std::make_shared<std::string>(std::string(INKGUARD_RESOURCES_DIR) + "/solutions");
    auto* cmd = app.add_subcommand(
        "validate-levels",
        "Play every catalogue level with its solution (LevelN.json in the solutions folder), which must win, "
        "and with a useless stroke, which must lose; from level 4 on at most one straight lazy line may win");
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
        int failed = 0, total = 0;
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
            if (n >= kFirstLevelWithoutLazyWin) checks.push_back(playLazyLines(n));
            for (const auto& c : checks) {
                (c.ok ? std::cout : std::cerr) << c.line << "\n";
                if (!c.ok) ++failed;
                ++total;
            }
        }
        std::cout << "validate-levels: " << total - failed << " passed, " << failed << " failed\n";
        return failed == 0 ? 0 : 1;
    };
}

}  // namespace ink
