/*
 * Turns a JSON list of strokes into checked RecordedStroke values and measures the polylines they
 * hold. readStrokeFile loads the document and passes it to parseStrokes, which has readPoints
 * check the coordinates of a stroke before it applies the limits on point count and length. The
 * first fault ends the parse with nullopt and one message, so a caller gets the whole list or none
 * of it. pathLength serves both the length limit and drawingTime, which divides by the speed that
 * parsing has bounded.
 */
#include "app/stroke_file.h"

#include <cmath>
#include <cstdio>

#include "platform/core/registry.h"

namespace ink {

namespace {

constexpr float kMaxCoordinate = 1e6f;

// Indices come in from zero and are printed from one: stroke 1 with point 2 of f.json reads
// "f.json: stroke 2, point 3". The default of -1 leaves the point out.
std::string where(const std::string& source, size_t stroke, long point = -1) {
    std::string s = source + ": stroke " + std::to_string(stroke + 1);
    if (point >= 0) s += ", point " + std::to_string(point + 1);
    return s;
}

// error must not be null here; parseStrokes sees to that. On failure out keeps the points read so
// far, and parseStrokes drops the stroke.
bool readPoints(const Json& list, const std::string& source, size_t index, RecordedStroke& out,
                std::string* error) {
    if (!list.is_array() || list.empty()) {
        *error = where(source, index) + ": expected a non-empty list of [x, y] points";
        return false;
    }
    for (size_t p = 0; p < list.size(); ++p) {
        const Json& pt = list[p];
        bool ok = pt.is_array() && pt.size() == 2 && pt[0].is_number() && pt[1].is_number();
        if (ok) {
            Vec2 v{pt[0].get<float>(), pt[1].get<float>()};
            // Tested after the conversion to float, since a number that fits a double may be too
            // large for a float.
            ok = std::isfinite(v.x) && std::isfinite(v.y);
            if (ok) out.points.push_back(v);
        }
        if (!ok) {
            *error = where(source, index, static_cast<long>(p)) +
                     ": expected [x, y] with two finite numbers, found " + jsonExcerpt(pt);
            return false;
        }
        // Farther out the trip through screen pixels overflows and the pointer turns NaN.
        const Vec2& v = out.points.back();
        if (std::fabs(v.x) > kMaxCoordinate || std::fabs(v.y) > kMaxCoordinate) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", kMaxCoordinate);
            *error = where(source, index, static_cast<long>(p)) + ": x and y must lie within " + limit +
                     " world units of the centre, found " + jsonExcerpt(pt);
            return false;
        }
    }
    return true;
}

}  // namespace

double pathLength(const std::vector<Vec2>& pts) {
    double total = 0;
    // Starts at the second point, so an empty list or a single tap has length 0.
    for (size_t i = 1; i < pts.size(); ++i) total += distance(pts[i - 1], pts[i]);
    return total;
}

// Takes segment lengths off s until the rest falls inside one. For (0,0), (3,0), (3,4) and s = 5
// the first segment leaves 2, and 2/4 of the second gives (3,2). The list must not be empty,
// because the fallback reads its last point.
Vec2 pointAlong(const std::vector<Vec2>& pts, double s) {
    for (size_t i = 1; i < pts.size(); ++i) {
        double seg = distance(pts[i - 1], pts[i]);
        // A repeated point makes a segment of length zero, which is passed over to avoid dividing
        // by it.
        if (s <= seg && seg > 0) return lerp(pts[i - 1], pts[i], static_cast<float>(s / seg));
        s -= seg;
    }
    return pts.back();
}

std::optional<std::vector<RecordedStroke>> parseStrokes(const Json& doc, const std::string& source,
                                                        std::string* error) {
    // Takes the messages when the caller wants none, so the code below can write through error
    // untested.
    std::string scratch;
    if (!error) error = &scratch;
    if (!doc.is_array()) {
        *error = source + ": expected a list of strokes, found " + jsonTypeName(doc);
        return std::nullopt;
    }
    if (doc.empty()) {
        *error = source + ": the list of strokes is empty";
        return std::nullopt;
    }
    std::vector<RecordedStroke> out;
    for (size_t i = 0; i < doc.size(); ++i) {
        const Json& s = doc[i];
        RecordedStroke stroke;
        if (s.is_array()) {
            if (!readPoints(s, source, i, stroke, error)) return std::nullopt;
        } else if (s.is_object()) {
            // An unknown name is an error, so a misspelt "sped" is reported and does not quietly
            // leave the default speed in place.
            for (auto it = s.begin(); it != s.end(); ++it) {
                const std::string& key = it.key();
                if (key == "points") continue;
                if (key != "delay" && key != "speed") {
                    *error = where(source, i) + ": unknown member \"" + key + "\" (points, delay, speed)";
                    return std::nullopt;
                }
                const Json& v = it.value();
                // Anything but a number becomes NAN, fails the isfinite test and so shares the
                // range message.
                double d = v.is_number() ? v.get<double>() : NAN;
                // Bounded so that a run always ends.
                const bool isDelay = key == "delay";
                bool ok = std::isfinite(d) &&
                          (isDelay ? d >= 0 && d <= RecordedStroke::kMaxDelay
                                   : d >= RecordedStroke::kMinSpeed && d <= RecordedStroke::kMaxSpeed);
                if (!ok) {
                    char range[96];
                    if (isDelay)
                        std::snprintf(range, sizeof range, "a number of seconds from 0 to %g",
                                      RecordedStroke::kMaxDelay);
                    else
                        std::snprintf(range, sizeof range, "a number of world units per second from %g to %g",
                                      RecordedStroke::kMinSpeed, RecordedStroke::kMaxSpeed);
                    *error =
                        where(source, i) + ": \"" + key + "\" must be " + range + ", found " + jsonExcerpt(v);
                    return std::nullopt;
                }
                (key == "delay" ? stroke.delay : stroke.speed) = d;
            }
            if (!s.contains("points")) {
                *error = where(source, i) + ": missing \"points\"";
                return std::nullopt;
            }
            if (!readPoints(s["points"], source, i, stroke, error)) return std::nullopt;
        } else {
            *error = where(source, i) + ": expected a list of points or an object with \"points\", found " +
                     jsonTypeName(s);
            return std::nullopt;
        }
        if (stroke.points.size() > RecordedStroke::kMaxPoints) {
            *error = where(source, i) + ": " + std::to_string(stroke.points.size()) +
                     " points, over the limit of " + std::to_string(RecordedStroke::kMaxPoints) +
                     " per stroke";
            return std::nullopt;
        }
        // Points inside the coordinate limit can still lie far apart, so length has its own bound:
        // 1000 units at the lowest speed of 0.1 take 10000 seconds.
        if (double length = pathLength(stroke.points); length > RecordedStroke::kMaxLength) {
            char text[128];
            std::snprintf(text, sizeof text, ": %.0f world units long, over the limit of %g per stroke",
                          length, RecordedStroke::kMaxLength);
            *error = where(source, i) + text;
            return std::nullopt;
        }
        out.push_back(std::move(stroke));
    }
    return out;
}

// Two strokes of 12 units at speed 6, the second delayed by 0.5, take 2 + 2.5 = 4.5 seconds. The
// speed must not be zero.
double drawingTime(const std::vector<RecordedStroke>& strokes) {
    double total = 0;
    for (const RecordedStroke& s : strokes) total += s.delay + pathLength(s.points) / s.speed;
    return total;
}

std::optional<std::vector<RecordedStroke>> readStrokeFile(const std::string& path, std::string* error) {
    JsonError jsonError;
    auto doc = readJsonFile(path, &jsonError);
    if (!doc) {
        // The fallback covers a failed read that left no message, so the error is not blank.
        if (error) *error = jsonError.message.empty() ? path + ": cannot read the file" : jsonError.message;
        return std::nullopt;
    }
    return parseStrokes(*doc, path, error);
}

}  // namespace ink
