// Recorded strokes for the headless player: the stroke file format, read with
// errors that say where and what, and bounded so that a run always ends soon.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"

namespace ink {

// One stroke: world points, drawn after `delay` seconds (counted from the moment the
// level becomes drawable, or from the end of the previous stroke) at `speed` world
// units per second. A single point is a tap.
struct RecordedStroke {
    static constexpr double kDefaultSpeed = 6;
    static constexpr double kMinSpeed = 0.1, kMaxSpeed = 1000;
    static constexpr double kMaxDelay = 600;
    // Bounds that keep a run short whatever the file says.
    static constexpr size_t kMaxPoints = 10000;
    static constexpr double kMaxLength = 1000;  // world units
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

// Game time the strokes take to draw, their delays included.
double drawingTime(const std::vector<RecordedStroke>& strokes);

// Length of a polyline, world units, and the point `s` along it (its end beyond
// that), for strokes and drags played as a finger would.
double pathLength(const std::vector<Vec2>& points);
Vec2 pointAlong(const std::vector<Vec2>& points, double s);

}  // namespace ink
