// The command-line player: one level of the gameplay scene run headless, with
// strokes drawn as real touches, to its result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/stroke_file.h"
#include "platform/services/analytics_kit.h"

namespace ink {

class Engine;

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
    Vec2 first, last;  // ends of the finished line, world units, as it was made
};

struct PlayOutcome {
    int level = 0;
    bool win = false;
    double physicsTime =
        0;  // seconds of physics from the level coming alive (else the first lift) to the result
    bool killedByDraw = false;
    std::vector<StrokeOutcome> strokes;  // finished strokes in drawing order
    std::vector<KitEvent> events;
};

// Game time a run may take, from the level becoming drawable to its result: strokes
// that need longer are refused before the run, and a run that gets there stops.
constexpr double kMaxRunGameTime = 600;

// Runs the level. Errors that are the caller's (level out of range) return 2, a run
// that could not finish returns 1, both with the reason in `error`; 0 when it ran.
int playLevel(const PlayOptions& options, PlayOutcome& outcome, std::string& error);

// The one JSON line the tool prints.
Json outcomeJson(const PlayOutcome& outcome);

// Project settings, component types and the catalogue, once per process.
bool prepareGame(std::string& error);

}  // namespace ink
