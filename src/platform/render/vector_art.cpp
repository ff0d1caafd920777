/*
 * Turns vector art described in JSON into triangle meshes and draws them at a size that suits the
 * screen. buildVectorArt() checks a document through ArtReader, which fills an ArtShapes list in
 * scaled art units, and yields art only if no problem was reported on the way. VectorArt keeps
 * that list, measures its bounds from one fine mesh at construction, and tessellates again on
 * demand, once per size class, storing each mesh. loadVectorArt() caches results by resource path,
 * failures included. drawVectorArt() picks the mesh from the scale of the transform, so a change
 * of size within one class costs no new tessellation.
 */
#include "platform/render/vector_art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"

namespace ink {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Offsets are fractions along the gradient: of the way from `from` to `to`, or of the radius. They
// are not limited to 0..1, and scaling the art leaves them alone.
struct GradientStop {
    float offset;
    Color color;
};

// A fill: one colour, or a linear or radial gradient through stops.
struct Paint {
    enum class Kind { Solid, Linear, Radial } kind = Kind::Solid;
    Color color{0, 0, 0, 1};
    // Positions and radius are in scaled art units, the same space as the shape's final points, so
    // a shape's own centre and rotation do not move its gradient.
    Vec2 from, to;  // linear
    Vec2 center;    // radial
    float radius = 1;
    // Must be non-empty and in increasing order for a gradient, since at() reads front() unchecked
    // and searches upwards; paint() in ArtReader enforces both.
    std::vector<GradientStop> stops;

    // The length over which t runs from 0 to 1, used to choose how finely a gradient is split. It
    // is asked only for gradients.
    float extent() const { return kind == Kind::Linear ? distance(from, to) : radius; }
    // Projects the point on the axis, or measures its distance from the centre, to get t, then
    // blends the two stops around t. Beyond the first or last stop the end colour continues.
    Color at(Vec2 p) const {
        if (kind == Kind::Solid) return color;
        float t = 0;
        if (kind == Kind::Linear) {
            Vec2 axis = to - from;
            float len2 = dot(axis, axis);
            // From (0, 0) to (10, 0), the point (5, 3) gives 50 / 100 = 0.5: the offset across the
            // axis does not count. When both ends coincide t is 0 everywhere, which avoids
            // dividing by zero and leaves one flat colour.
            t = len2 > 0 ? dot(p - from, axis) / len2 : 0;
        } else {
            t = radius > 0 ? distance(p, center) / radius : 0;
        }
        if (t <= stops.front().offset) return stops.front().color;
        // The first stop at or above t wins, so two stops at one offset make a hard edge: with
        // offsets 0, 0.5, 0.5, 1, t = 0.5 takes the second stop's colour and anything just above
        // it blends from the third.
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].offset) {
                float span = stops[i].offset - stops[i - 1].offset;
                return lerp(stops[i - 1].color, stops[i].color,
                            span > 0 ? (t - stops[i - 1].offset) / span : 1);
            }
        return stops.back().color;
    }
};

// One shape as authored, in art units: an outline to fill (ellipse, rectangle or
// polygon) or a pen swept along points, either with an optional outline.
struct ArtShape {
    enum class Geometry { Points, Ellipse, Rect } geometry = Geometry::Points;
    Vec2 center, size;  // ellipse: radii; rect: half size
    // `corner` is the rounding radius of a rect, 0 for sharp corners, and no larger than the
    // smaller half side.
    float rotation = 0, corner = 0;
    std::vector<Vec2> points;
    bool pen = false;
    bool closed = true;
    // Runs parallel to `points`, one entry for each, because tessellate() indexes both with the
    // same i.
    std::vector<float> widths;  // pen: full width at each point
    std::optional<Paint> fill;  // a pen's colour
    struct Outline {
        float width;
        Color color;
    };
    std::optional<Outline> outline;
};

}  // namespace

// Stands outside the unnamed namespace because VectorArt, which is visible to other sources, holds
// a pointer to it.
struct ArtShapes {
    std::vector<ArtShape> list;
};

namespace {

// Reads one art file, collecting every problem with its JSON path.
class ArtReader {
  public:
    // `scale` multiplies each position and length as it is read, so nothing later has to know of
    // it. Rotations and gradient offsets are not lengths and stay as authored.
    ArtReader(ReadContext ctx, float scale) : ctx_(std::move(ctx)), scale_(scale) {}

    // Looks the type up in a table of builders, then hands the object to the one found. Unknown
    // keys are reported without stopping, so the builder can add its own errors in the same run.
    void shape(const Json& j, const ReadContext& at, ArtShapes& art) {
        if (!j.is_object()) return at.error("expected an object, found " + jsonTypeName(j));
        std::string type;
        if (!j.contains("type") || !j["type"].is_string())
            return at.member("type").error(
                "missing the shape type (circle, ellipse, rect, roundedRect, polygon, stroke)");
        type = j["type"].get<std::string>();
        using Builder = void (ArtReader::*)(const Json&, const ReadContext&, ArtShapes&);
        // Each type's builder with the keys special to it; `type`, `fill` and `outline` are
        // accepted for every type below. A key that a builder starts to read must be added here
        // too, or shape() reports it as unknown.
        static const std::map<std::string, std::pair<Builder, std::vector<std::string>>> kinds = {
            {"circle", {&ArtReader::circle, {"center", "radius"}}},
            {"ellipse", {&ArtReader::ellipse, {"center", "radii", "rotation"}}},
            {"rect", {&ArtReader::rect, {"center", "size", "rotation"}}},
            {"roundedRect", {&ArtReader::rect, {"center", "size", "rotation", "radius"}}},
            {"polygon", {&ArtReader::polygon, {"points"}}},
            {"stroke", {&ArtReader::stroke, {"points", "width", "endWidth", "closed"}}},
        };
        auto kind = kinds.find(type);
        if (kind == kinds.end()) return at.member("type").error("unknown shape type \"" + type + "\"");
        for (auto& [key, value] : j.items()) {
            auto& allowed = kind->second.second;
            if (key == "type" || key == "fill" || key == "outline") continue;
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                at.member(key).error("unknown key for a " + type);
        }
        (this->*kind->second.first)(j, at, art);
    }

  private:
    // Returns whether the caller may go on: a missing optional key counts as success and leaves
    // `out` at the default the caller gave it.
    bool number(const Json& j, const char* key, const ReadContext& at, float& out, bool required, float min) {
        if (!j.contains(key)) {
            if (required) at.member(key).error("missing");
            return !required;
        }
        ReadContext sub = at.member(key);
        if (!FieldCodec<float>::read(out, j[key], sub)) return false;
        // Written as a negated comparison so that a value that is not a number fails as well.
        if (!(out >= min)) return sub.error("must be at least " + std::to_string(min)), false;
        return true;
    }
    bool vec(const Json& j, const char* key, const ReadContext& at, Vec2& out, bool required) {
        if (!j.contains(key)) {
            if (required) at.member(key).error("missing");
            return !required;
        }
        ReadContext sub = at.member(key);
        return FieldCodec<Vec2>::read(out, j[key], sub);
    }
    bool points(const Json& j, const ReadContext& at, std::vector<Vec2>& out, size_t minCount) {
        if (!j.contains("points")) return at.member("points").error("missing"), false;
        ReadContext sub = at.member("points");
        if (!FieldCodec<std::vector<Vec2>>::read(out, j["points"], sub)) return false;
        if (out.size() < minCount)
            return sub.error("needs at least " + std::to_string(minCount) + " points, found " +
                             std::to_string(out.size())),
                   false;
        // Scaled here, once, so callers must not scale the points again.
        for (Vec2& p : out) p *= scale_;
        return true;
    }
    static bool color(const Json& j, ReadContext at, Color& out) {
        return FieldCodec<Color>::read(out, j, at);
    }

    bool paint(const Json& j, const ReadContext& at, Paint& out) {
        if (!j.is_object()) {
            // Anything but an object is read as a plain colour.
            out.kind = Paint::Kind::Solid;
            return color(j, at, out.color);
        }
        if (!j.contains("gradient") || !j["gradient"].is_string())
            return at.member("gradient").error("a fill object needs \"gradient\": \"linear\" or \"radial\""),
                   false;
        std::string kind = j["gradient"].get<std::string>();
        bool ok = true;
        if (kind == "linear") {
            out.kind = Paint::Kind::Linear;
            // The read stands before `&& ok` so that it runs even after an earlier failure; the
            // other way round, short-circuiting would hide the later errors.
            ok = vec(j, "from", at, out.from, true) && ok;
            ok = vec(j, "to", at, out.to, true) && ok;
            out.from *= scale_;
            out.to *= scale_;
        } else if (kind == "radial") {
            out.kind = Paint::Kind::Radial;
            // The centre may be left out and is then the origin. A radius of 0 passes, and
            // Paint::at() handles it.
            ok = vec(j, "center", at, out.center, false) && ok;
            ok = number(j, "radius", at, out.radius, true, 0) && ok;
            out.center *= scale_;
            out.radius *= scale_;
        } else {
            return at.member("gradient").error("unknown gradient \"" + kind + "\" (linear or radial)"), false;
        }
        ReadContext stopsAt = at.member("stops");
        if (!j.contains("stops") || !j["stops"].is_array() || j["stops"].empty())
            return stopsAt.error("a gradient needs a list of [offset, colour] stops"), false;
        for (size_t i = 0; i < j["stops"].size(); ++i) {
            const Json& s = j["stops"][i];
            ReadContext sa = stopsAt.element(i);
            if (!s.is_array() || s.size() != 2 || !s[0].is_number()) {
                sa.error("expected [offset, colour]");
                ok = false;
                continue;
            }
            GradientStop stop{s[0].get<float>(), {}};
            ReadContext ca = sa.element(1);
            if (!color(s[1], ca, stop.color)) {
                ok = false;
                continue;
            }
            // Equal offsets pass, which is how a hard edge is written. A stop out of order is
            // still added so that checking goes on, but the false result makes the callers drop
            // the paint.
            if (!out.stops.empty() && stop.offset < out.stops.back().offset) {
                sa.error("stops must be in increasing order");
                ok = false;
            }
            out.stops.push_back(stop);
        }
        for (auto& [key, value] : j.items())
            if (key != "gradient" && key != "from" && key != "to" && key != "center" && key != "radius" &&
                key != "stops")
                at.member(key).error("unknown key for a gradient");
        return ok;
    }

    // Fill and outline of a closed shape.
    void finishClosed(const Json& j, const ReadContext& at, ArtShapes& art, ArtShape shape) {
        // A fill that fails to read is left unset and the shape is still added; the recorded error
        // makes buildVectorArt() discard the whole list. Both fill and outline are optional here.
        if (j.contains("fill")) {
            Paint p;
            if (paint(j["fill"], at.member("fill"), p)) shape.fill = std::move(p);
        }
        outlineOf(j, at, shape);
        art.list.push_back(std::move(shape));
    }

    // Leaves the shape without an outline when the key is absent or anything in it is wrong.
    // Shared by closed shapes and strokes.
    void outlineOf(const Json& j, const ReadContext& at, ArtShape& shape) {
        if (!j.contains("outline")) return;
        const Json& o = j["outline"];
        ReadContext oa = at.member("outline");
        if (!o.is_object()) return oa.error("expected {\"width\": w, \"color\": c}");
        float width = 0;
        Color c{0, 0, 0, 1};
        bool ok = number(o, "width", oa, width, true, 0);
        if (!o.contains("color")) {
            oa.member("color").error("missing");
            ok = false;
        } else {
            ok = color(o["color"], oa.member("color"), c) && ok;
        }
        for (auto& [key, value] : o.items())
            if (key != "width" && key != "color") oa.member(key).error("unknown key for an outline");
        if (!ok) return;
        shape.outline = ArtShape::Outline{width * scale_, c};
    }

    void circle(const Json& j, const ReadContext& at, ArtShapes& art) {
        Vec2 c;
        float r = 0;
        bool ok = vec(j, "center", at, c, false);
        ok = number(j, "radius", at, r, true, 0) && ok;
        if (!ok) return;
        ArtShape s;
        s.geometry = ArtShape::Geometry::Ellipse;
        s.center = c * scale_;
        s.size = Vec2{r, r} * scale_;
        finishClosed(j, at, art, std::move(s));
    }

    void ellipse(const Json& j, const ReadContext& at, ArtShapes& art) {
        Vec2 c, r;
        float rotation = 0;
        bool ok = vec(j, "center", at, c, false);
        ok = vec(j, "radii", at, r, true) && ok;
        // The very low minimum stands for no limit, since number() insists on one and rotations
        // may be negative.
        ok = number(j, "rotation", at, rotation, false, -1e9f) && ok;
        if (ok && (r.x <= 0 || r.y <= 0)) at.member("radii").error("radii must be above 0"), ok = false;
        if (!ok) return;
        ArtShape s;
        s.geometry = ArtShape::Geometry::Ellipse;
        s.center = c * scale_;
        s.size = r * scale_;
        s.rotation = rotation;
        finishClosed(j, at, art, std::move(s));
    }

    // rect and roundedRect
    void rect(const Json& j, const ReadContext& at, ArtShapes& art) {
        Vec2 c, size;
        float rotation = 0, radius = 0;
        bool ok = vec(j, "center", at, c, false);
        ok = vec(j, "size", at, size, true) && ok;
        ok = number(j, "rotation", at, rotation, false, -1e9f) && ok;
        // For a plain rect a `radius` key is already reported by shape(), and the radius stays 0,
        // giving sharp corners.
        bool rounded = j["type"] == "roundedRect";
        if (rounded) ok = number(j, "radius", at, radius, true, 0) && ok;
        if (ok && (size.x <= 0 || size.y <= 0))
            at.member("size").error("width and height must be above 0"), ok = false;
        if (!ok) return;
        ArtShape s;
        s.geometry = ArtShape::Geometry::Rect;
        s.center = c * scale_;
        // Halved because a rect is kept as half sizes: 10 by 4 at scale 2 is stored as (10, 4).
        s.size = size * (0.5f * scale_);
        s.rotation = rotation;
        // Capped at the smaller half side so that opposite corner arcs cannot overlap: radius 3 at
        // scale 2 is 6, cut to 4 for a half size of (10, 4).
        s.corner = std::min(radius * scale_, std::min(s.size.x, s.size.y));
        finishClosed(j, at, art, std::move(s));
    }

    void polygon(const Json& j, const ReadContext& at, ArtShapes& art) {
        ArtShape s;
        if (!points(j, at, s.points, 3)) return;
        finishClosed(j, at, art, std::move(s));
    }

    void stroke(const Json& j, const ReadContext& at, ArtShapes& art) {
        ArtShape s;
        s.pen = true;
        // -1 marks an absent `endWidth`; it cannot come from the file, because number() rejects
        // values below 0.
        float width = 0, endWidth = -1;
        bool ok = points(j, at, s.points, 2);
        ok = number(j, "width", at, width, true, 0) && ok;
        ok = number(j, "endWidth", at, endWidth, false, 0) && ok;
        s.closed = false;
        if (j.contains("closed")) {
            ReadContext ca = at.member("closed");
            ok = FieldCodec<bool>::read(s.closed, j["closed"], ca) && ok;
        }
        if (!j.contains("fill")) at.member("fill").error("a stroke needs a fill (its colour)"), ok = false;
        Paint p;
        // Read only when everything before it succeeded, which also ensures that `fill` exists.
        // Past this point a stroke has a fill, and tessellate() relies on that.
        if (ok) ok = paint(j["fill"], at.member("fill"), p);
        if (!ok) return;
        s.fill = std::move(p);
        width *= scale_;
        // `width` is already scaled at this point, so an absent end width copies it as it is.
        endWidth = endWidth < 0 ? width : endWidth * scale_;
        // Width tapers by length along the stroke.
        std::vector<float> lengths{0};
        // Running length up to each point, starting with 0 for the first.
        for (size_t i = 1; i < s.points.size(); ++i)
            lengths.push_back(lengths.back() + distance(s.points[i - 1], s.points[i]));
        // Keeps the division below defined when the points all coincide.
        float total = std::max(lengths.back(), 1e-9f);
        // Points at lengths 0, 3 and 10 with width 4 and end width 2 get 4, 3.4 and 2. In a closed
        // stroke the closing segment is not counted, so the last point still has the full end
        // width.
        for (float l : lengths) s.widths.push_back(width + (endWidth - width) * l / total);
        outlineOf(j, at, s);
        art.list.push_back(std::move(s));
    }

    ReadContext ctx_;
    float scale_ = 1;
};

}  // namespace

// --- tessellation ---------------------------------------------------------------

namespace {

// Curves are flattened to within this many pixels of the true shape.
constexpr float kFlatnessPx = 0.25f;
// Gradients are not split below this: a linear blend over a few pixels shows no band.
constexpr float kFinestGradientPx = 4;
// An outline at least this wide hides the fringe of the fill beneath it.
constexpr float kCoveringOutlinePx = 2;
// Size classes span half an octave of scale, from 1/16 to 4096 pixels per unit.
constexpr int kSmallestClass = -8, kLargestClass = 24;
// Bounds are read from a mesh this fine.
constexpr float kBoundsPixelsPerUnit = 1024;

// Rounds up to the next half octave: 3 pixels per unit gives 2 * log2(3) = 3.17, so class 4, whose
// mesh is made for 4 pixels per unit. Zero, negative and non-number scales take the smallest
// class; scales above 4096 share the largest.
int sizeClass(float pixelsPerUnit) {
    if (!(pixelsPerUnit > 0)) return kSmallestClass;
    return std::clamp(static_cast<int>(std::ceil(2 * std::log2(pixelsPerUnit))), kSmallestClass,
                      kLargestClass);
}

// The largest scale of a class, so its mesh is fine enough for all of it.
float classPixelsPerUnit(int sizeClass) {
    return std::exp2(static_cast<float>(sizeClass) * 0.5f);
}

// Segments for a full circle of `radius` whose chords stray at most `tolerance` from it.
int circleSegments(float radius, float tolerance) {
    if (!(radius > tolerance)) return 6;  // also for what is not a number
    // A chord spanning the angle 2a strays radius * (1 - cos a) from the circle; setting that to
    // the tolerance gives a, and pi / a segments. Radius 10 with tolerance 0.25 gives 14.02, so
    // 15.
    const float segments = std::ceil(kPi / std::acos(1 - tolerance / radius));
    // Compared before the cast: a huge circle's count does not fit an int.
    return segments < 256 ? std::max(6, static_cast<int>(segments)) : 256;
}

// Takes half the segments of a circle as wide as the stroke, rounded up, as the detail of its
// round parts: 15 segments give 8. The clamp keeps the count between 2 and 32.
StrokeStyle pen(bool closed, float width, float tolerance) {
    int perHalfTurn = std::clamp((circleSegments(width * 0.5f, tolerance) + 1) / 2, 2, 32);
    return {closed, perHalfTurn, perHalfTurn};
}

// Returns the outline in art units, with `tolerance` in the same units. Authored points come back
// unchanged and in order, which a pen needs to match them with its widths; ellipses and rects are
// built around the origin, then turned and moved.
std::vector<Vec2> outlinePoints(const ArtShape& s, float tolerance) {
    std::vector<Vec2> local;
    switch (s.geometry) {
        case ArtShape::Geometry::Points:
            return s.points;
        case ArtShape::Geometry::Ellipse: {
            // The larger radius decides, as it needs the more segments.
            int n = circleSegments(std::max(s.size.x, s.size.y), tolerance);
            for (int i = 0; i < n; ++i) {
                float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
                local.push_back({std::cos(t) * s.size.x, std::sin(t) * s.size.y});
            }
            break;
        }
        case ArtShape::Geometry::Rect: {
            Vec2 h = s.size;
            float radius = s.corner;
            if (radius <= 0) {
                local = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
                break;
            }
            // A quarter of the circle's segments, rounded up: 15 gives 4 pieces, hence 5 points
            // per corner.
            int quarter = std::max(1, (circleSegments(radius, tolerance) + 3) / 4);
            // The order must match the angles below: arc q starts at (q - 1) * 90 degrees, so the
            // first runs from -90 to 0 around the corner at positive x, negative y. The straight
            // sides arise between the end of one arc and the start of the next.
            Vec2 centers[4] = {{h.x - radius, -h.y + radius},
                               {h.x - radius, h.y - radius},
                               {-h.x + radius, h.y - radius},
                               {-h.x + radius, -h.y + radius}};
            for (int q = 0; q < 4; ++q)
                for (int i = 0; i <= quarter; ++i) {
                    float t = (static_cast<float>(q) - 1 + static_cast<float>(i) / quarter) * kPi / 2;
                    local.push_back(centers[q] + Vec2{std::cos(t), std::sin(t)} * radius);
                }
            break;
        }
    }
    for (Vec2& p : local) p = s.center + rotated(p, s.rotation);
    return local;
}

// Appends one shape to the mesh. What is appended later is drawn over what came before, so a
// closed shape adds its outline after its fill, while a pen adds it first.
void tessellate(const ArtShape& s, float pixelsPerUnit, SmoothMesh& m) {
    // Pixels converted to art units, since the mesh is built in art units.
    const float tolerance = kFlatnessPx / pixelsPerUnit;
    std::vector<Vec2> path = outlinePoints(s, tolerance);
    auto paintAt = [&s](Vec2 q) { return s.fill->at(q); };
    if (!s.pen) {
        if (s.fill) {
            bool gradient = s.fill->kind != Paint::Kind::Solid;
            // Pieces aim at a sixteenth of the gradient but no less than 4 pixels: a radius of 32
            // units gives 4 units at 1 pixel per unit, and 2 units at 4. A solid fill passes 0.
            float finest = gradient ? std::max(s.fill->extent() / 16, kFinestGradientPx / pixelsPerUnit) : 0;
            // The outline must be opaque, or the fill's hard edge would show through. The width is
            // judged at the top scale of the size class: 0.5 units at 4 pixels per unit is 2
            // pixels and just qualifies.
            bool covered = s.outline && s.outline->color.a >= 1 &&
                           s.outline->width * pixelsPerUnit >= kCoveringOutlinePx;
            fillPolygon(m, path, paintAt, finest, !covered);
        }
        if (s.outline) {
            std::vector<StrokePoint> pts;
            for (Vec2 p : path) pts.push_back({p, s.outline->width, s.outline->color});
            strokePolyline(m, pts, pen(true, s.outline->width, tolerance));
        }
        return;
    }
    float widest = 0;
    for (float w : s.widths) widest = std::max(widest, w);
    // The outline goes underneath, showing its width on either side.
    if (s.outline) {
        std::vector<StrokePoint> pts;
        // Twice the outline width, because it shows on both sides: a pen 4 wide with an outline of
        // 1 is drawn 6 wide beneath.
        for (size_t i = 0; i < path.size(); ++i)
            pts.push_back({path[i], s.widths[i] + 2 * s.outline->width, s.outline->color});
        strokePolyline(m, pts, pen(s.closed, s.outline->width, tolerance));
    }
    std::vector<StrokePoint> pts;
    for (size_t i = 0; i < path.size(); ++i) pts.push_back({path[i], s.widths[i], s.fill->at(path[i])});
    // Marks where this stroke's vertices begin, so that the recolouring below leaves earlier
    // shapes and the outline alone.
    size_t before = m.vertices.size();
    strokePolyline(m, pts, pen(s.closed, widest, tolerance));
    // Colours set at the points alone would blend straight from one to the next and miss stops in
    // between, so each vertex is coloured again from its own position. Vertices with a fringe
    // offset get alpha 0, which keeps the soft edge fading out.
    if (s.fill->kind != Paint::Kind::Solid)
        for (size_t i = before; i < m.vertices.size(); ++i) {
            Color c = s.fill->at(m.vertices[i].position);
            m.vertices[i].color = c.withAlpha(c.a * (m.fringe[i] == Vec2{} ? 1.0f : 0.0f));
        }
}

// Shapes go in file order, so later ones cover earlier ones.
void tessellate(const ArtShapes& shapes, float pixelsPerUnit, SmoothMesh& m) {
    for (const ArtShape& s : shapes.list) tessellate(s, pixelsPerUnit, m);
}

}  // namespace

// Takes over the shapes and finds their bounds. The fine mesh serves only for this and is not put
// into the cache; art that yields no vertices leaves the bounds at their defaults.
VectorArt::VectorArt(std::unique_ptr<const ArtShapes> shapes) : shapes_(std::move(shapes)) {
    SmoothMesh fine;
    tessellate(*shapes_, kBoundsPixelsPerUnit, fine);
    if (fine.vertices.empty()) return;
    min = max = fine.vertices.front().position;
    for (auto& v : fine.vertices) {
        min = {std::min(min.x, v.position.x), std::min(min.y, v.position.y)};
        max = {std::max(max.x, v.position.x), std::max(max.y, v.position.y)};
    }
}

// Defined here, where ArtShapes is a complete type, as std::unique_ptr needs in order to delete
// it.
VectorArt::~VectorArt() = default;

// Although const, it adds to `meshes_` on a miss and takes no lock. The mesh is built for the
// class's top scale, not the scale asked for, so that it serves every later request in that class
// whichever came first.
const SmoothMesh& VectorArt::meshFor(float pixelsPerUnit) const {
    int key = sizeClass(pixelsPerUnit);
    auto found = meshes_.find(key);
    if (found != meshes_.end()) return found->second;
    SmoothMesh& mesh = meshes_[key];
    tessellate(*shapes_, classPixelsPerUnit(key), mesh);
    weld(mesh);
    keep(mesh);
    return mesh;
}

// --- loading --------------------------------------------------------------------

std::unique_ptr<VectorArt> buildVectorArt(const Json& doc, const std::string& file,
                                          std::vector<std::string>& errors) {
    // The caller's list may already hold errors, so success is judged by whether it grew, not by
    // whether it is empty.
    size_t errorsBefore = errors.size();
    ReadContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    if (!doc.is_object()) {
        errors.push_back(file + ": expected an object with \"shapes\", found " + jsonTypeName(doc));
        return nullptr;
    }
    float scale = 1;
    if (doc.contains("scale")) {
        ReadContext sa = ctx.member("scale");
        // A bad scale does not stop the reading: the shapes are still checked, so their problems
        // are reported together with this one.
        if (FieldCodec<float>::read(scale, doc["scale"], sa) && !(scale > 0)) sa.error("must be above 0");
    }
    for (auto& [key, value] : doc.items())
        if (key != "shapes" && key != "scale") ctx.member(key).error("unknown key (shapes, scale)");
    ReadContext shapesAt = ctx.member("shapes");
    if (!doc.contains("shapes") || !doc["shapes"].is_array()) {
        shapesAt.error("expected a list of shapes");
        return nullptr;
    }
    auto shapes = std::make_unique<ArtShapes>();
    ArtReader reader(ctx, scale);
    for (size_t i = 0; i < doc["shapes"].size(); ++i)
        reader.shape(doc["shapes"][i], shapesAt.element(i), *shapes);
    // One error anywhere refuses the whole art, so half-read shapes never reach a VectorArt. An
    // empty list of shapes is accepted.
    if (errors.size() != errorsBefore) return nullptr;
    return std::make_unique<VectorArt>(std::move(shapes));
}

// Returns null for art that is missing or broken. The cache owns the result and drops no entry, so
// callers may keep the pointer but must not delete it, and a file changed later is not read again.
const VectorArt* loadVectorArt(const std::string& resourcePath) {
    // Broken art is cached as missing too, so its error is logged once rather than every frame.
    static std::map<std::string, std::unique_ptr<VectorArt>, std::less<>> cache;
    auto found = cache.find(resourcePath);
    if (found != cache.end()) return found->second.get();
    std::unique_ptr<VectorArt> art;
    std::string file = resources().filePath(resourcePath);
    JsonError jsonError;
    if (auto doc = readJsonFile(file, &jsonError)) {
        std::vector<std::string> errors;
        art = buildVectorArt(*doc, file, errors);
        for (auto& e : errors) log::error("vector art: " + e);
        if (art) art->path = resourcePath;
    } else {
        log::error("vector art \"" + resourcePath + "\": " + jsonError.message);
    }
    // Reached after failures too, storing a null pointer that the lookup above then returns
    // without reading the file again.
    return cache.emplace(resourcePath, std::move(art)).first->second.get();
}

// `toPixels` maps art units to pixels; its scale alone selects the mesh, and the whole transform
// is then applied in drawing.
void drawVectorArt(DrawList& out, const VectorArt& art, const Affine& toPixels, Color tint) {
    drawSmoothMesh(out, art.meshFor(pixelScale(toPixels)), toPixels, tint);
}

}  // namespace ink
