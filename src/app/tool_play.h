// The command-line player: one level of the gameplay scene run headless, with
// strokes drawn as real touches, to its result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"
#include "platform/services/analytics_kit.h"

namespace ink {

class Engine;

// One stroke: world points, drawn after `delay` seconds (counted from the moment the
// level becomes drawable, or from the end of the previous stroke) at `speed` world
// units per second. A single point is a tap.
struct RecordedStroke {
    static constexpr double kDefaultSpeed = 6;
    static constexpr double kMinSpeed = 0.1, kMaxSpeed = 1000;
    static constexpr double kMaxDelay = 600;
    std::vector<Vec2> points;
    double delay = 0;
    double speed = kDefaultSpeed;
};

// A stroke file holds a list of strokes, each a list of [x, y] points or
//   {"points": [[x, y], ...], "delay": 0.5, "speed": 8}
// Errors name the file and the place: "f.json: stroke 2, point 3: ...".
std::optional<std::vector<RecordedStroke>> parseStrokes(const Json& doc, const std::string& source,
                                                        std::string* error);
std::optional<std::vector<RecordedStroke>> readStrokeFile(const std::string& path, std::string* error);

struct PlayOptions {
    int level = 1;  // as the player counts, 1 = the first catalogue entry
    std::vector<RecordedStroke> strokes;
    // When set, gives the strokes once the level is drawable (they may depend on the level).
    std::function<std::vector<RecordedStroke>()> strokesAtPlay;
    std::string dataDir;              // the record to start from, played on a copy; empty: a fresh folder
    std::string screenshot;           // PNG of the frame at which the result was seen
    bool screenshotAtResult = false;  // taken in the step that decided it, before the result panel
    // Called once the level is drawable, before any stroke, and in the physics step
    // that decided the result (the frame the player sees at that moment).
    std::function<void(Engine&)> atDrawable, atResult;
    bool openingOnly = false;  // stop once the level is drawable (no strokes needed)
    int width = 540, height = 960;
};

struct StrokeOutcome {
    float mass = 0;
    int points = 0;
};

struct PlayOutcome {
    int level = 0;
    bool win = false;
    double physicsTime = 0;  // seconds of physics from the end of the first stroke to the result
    bool killedByDraw = false;
    std::vector<StrokeOutcome> strokes;  // finished strokes in drawing order
    std::vector<KitEvent> events;
};

// Runs the level. Errors that are the caller's (level out of range) return 2, a run
// that could not finish returns 1, both with the reason in `error`; 0 when it ran.
int playLevel(const PlayOptions& options, PlayOutcome& outcome, std::string& error);

// The one JSON line the tool prints.
Json outcomeJson(const PlayOutcome& outcome);

// Length of a polyline, and the point `s` along it (its end beyond that), for strokes
// and drags played as a finger would.
double polylineLength(const std::vector<Vec2>& pts);
Vec2 pointAlong(const std::vector<Vec2>& pts, double s);

// Project settings, component types and the catalogue, once per process.
bool prepareGame(std::string& error);

}  // namespace ink
