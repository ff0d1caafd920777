#include "platform/render/vector_art.h"

#include <array>
#include <map>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"

namespace ink {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Points closer than this are one point; it keeps normals finite.
constexpr float kWeld = 1e-5f;
// The fringe of a sharp corner stops growing at this many feather widths.
constexpr float kMaxMiter = 3.0f;

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Vec2 outwardNormal(Vec2 a, Vec2 b) {  // right of a -> b: outside for a counter-clockwise outline
    Vec2 d = normalized(b - a);
    return {d.y, -d.x};
}

void push(SmoothMesh& m, Vec2 p, Color c, Vec2 fringe = {}) {
    m.vertices.push_back({p, c, {}});
    m.fringe.push_back(fringe);
}

// Consecutive repeats and non-finite points removed; for a closed outline also the repeat of the first point.
std::vector<Vec2> cleanOutline(std::span<const Vec2> in) {
    std::vector<Vec2> out;
    for (Vec2 p : in) {
        if (!finite(p)) continue;
        if (out.empty() || distance(out.back(), p) > kWeld) out.push_back(p);
    }
    while (out.size() > 1 && distance(out.front(), out.back()) <= kWeld) out.pop_back();
    return out;
}

float signedArea(const std::vector<Vec2>& pts) {
    float a = 0;
    for (size_t i = 0; i < pts.size(); ++i) a += cross(pts[i], pts[(i + 1) % pts.size()]);
    return a * 0.5f;
}

bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

// Ear clipping of a counter-clockwise simple polygon; a broken (self-crossing)
// remainder is closed with a fan rather than dropped.
std::vector<std::array<int, 3>> triangulate(const std::vector<Vec2>& pts) {
    std::vector<std::array<int, 3>> tris;
    std::vector<int> idx(pts.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
    while (idx.size() > 3) {
        bool clipped = false;
        size_t n = idx.size();
        for (size_t i = 0; i < n; ++i) {
            int ia = idx[(i + n - 1) % n], ib = idx[i], ic = idx[(i + 1) % n];
            Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            float turn = cross(b - a, c - b);
            if (turn <= 0) {
                // A straight or reflex corner is no ear, but a straight one can simply go.
                if (turn == 0 && dot(b - a, c - b) > 0) {
                    idx.erase(idx.begin() + static_cast<long>(i));
                    clipped = true;
                    break;
                }
                continue;
            }
            bool empty = true;
            for (int j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                Vec2 p = pts[j];
                if (p == a || p == b || p == c) continue;
                if (insideTriangle(p, a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            tris.push_back({ia, ib, ic});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    for (size_t i = 1; i + 1 < idx.size(); ++i) tris.push_back({idx[0], idx[i], idx[i + 1]});
    return tris;
}

// Splits where a gradient bends. Whether an edge is split depends on that edge
// alone, so two triangles sharing it split it alike and no crack opens between them.
class GradientRefiner {
  public:
    GradientRefiner(const std::function<Color(Vec2)>& paint, float finestEdge)
        : paint_(paint), finest_(finestEdge) {}

    bool splits(Vec2 a, Vec2 b) const {
        if (finest_ <= 0 || distance(a, b) <= finest_) return false;
        Vec2 mid = (a + b) * 0.5f;
        Color ca = paint_(a), cb = paint_(b), cm = paint_(mid);
        return bends(cm, lerp(ca, cb, 0.5f)) || bends(paint_((a + mid) * 0.5f), lerp(ca, cm, 0.5f)) ||
               bends(paint_((mid + b) * 0.5f), lerp(cm, cb, 0.5f));
    }

    // The points strictly inside edge a -> b, in order.
    void edgePoints(Vec2 a, Vec2 b, std::vector<Vec2>& out) const {
        if (!splits(a, b)) return;
        Vec2 mid = (a + b) * 0.5f;
        edgePoints(a, mid, out);
        out.push_back(mid);
        edgePoints(mid, b, out);
    }

    void triangle(SmoothMesh& m, Vec2 a, Vec2 b, Vec2 c, int depth = 0) const {
        bool ab = splits(a, b), bc = splits(b, c), ca = splits(c, a);
        int count = ab + bc + ca;
        if (count == 0) {
            // Edges all straight blends, but the middle may still bend (a highlight inside): split at the
            // centre.
            Vec2 g = (a + b + c) / 3.0f;
            float area = std::fabs(cross(b - a, c - a)) * 0.5f;
            if (finest_ > 0 && depth < 6 && area > finest_ * finest_ &&
                bends(paint_(g), blend3(paint_(a), paint_(b), paint_(c)))) {
                triangle(m, a, b, g, depth + 1);
                triangle(m, b, c, g, depth + 1);
                triangle(m, c, a, g, depth + 1);
                return;
            }
            push(m, a, paint_(a));
            push(m, b, paint_(b));
            push(m, c, paint_(c));
            return;
        }
        // Turn the triangle so that the split edges come first.
        if (count == 1) {
            if (bc) return triangle(m, b, c, a, depth);
            if (ca) return triangle(m, c, a, b, depth);
            Vec2 mab = (a + b) * 0.5f;
            triangle(m, a, mab, c, depth);
            triangle(m, mab, b, c, depth);
            return;
        }
        if (count == 2) {
            if (!ab) return triangle(m, b, c, a, depth);
            if (!bc) return triangle(m, c, a, b, depth);
            Vec2 mab = (a + b) * 0.5f, mbc = (b + c) * 0.5f;
            triangle(m, mab, b, mbc, depth);
            triangle(m, a, mab, mbc, depth);
            triangle(m, a, mbc, c, depth);
            return;
        }
        Vec2 mab = (a + b) * 0.5f, mbc = (b + c) * 0.5f, mca = (c + a) * 0.5f;
        triangle(m, a, mab, mca, depth);
        triangle(m, mab, b, mbc, depth);
        triangle(m, mca, mbc, c, depth);
        triangle(m, mab, mbc, mca, depth);
    }

  private:
    static bool bends(Color x, Color y) {
        constexpr float kTolerance = 2.5f / 255;  // below what an 8-bit screen shows as a band
        return std::fabs(x.r - y.r) > kTolerance || std::fabs(x.g - y.g) > kTolerance ||
               std::fabs(x.b - y.b) > kTolerance || std::fabs(x.a - y.a) > kTolerance;
    }
    static Color blend3(Color a, Color b, Color c) {
        return {(a.r + b.r + c.r) / 3, (a.g + b.g + c.g) / 3, (a.b + b.b + c.b) / 3, (a.a + b.a + c.a) / 3};
    }
    const std::function<Color(Vec2)>& paint_;
    float finest_;
};

// Per-vertex fringe of a counter-clockwise outline: the outward miter, capped.
std::vector<Vec2> outlineFringe(const std::vector<Vec2>& pts) {
    size_t n = pts.size();
    std::vector<Vec2> out(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 n0 = outwardNormal(pts[(i + n - 1) % n], pts[i]);
        Vec2 n1 = outwardNormal(pts[i], pts[(i + 1) % n]);
        Vec2 bis = normalized(n0 + n1);
        if (bis == Vec2{}) bis = n1;
        float c = dot(bis, n1);
        out[i] = bis / std::max(c, 1.0f / kMaxMiter);
    }
    return out;
}

void fringeRing(SmoothMesh& m, const std::vector<Vec2>& pts, const std::vector<Vec2>& fringe,
                const std::function<Color(Vec2)>& paint) {
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        Color ci = paint(pts[i]), cj = paint(pts[j]);
        push(m, pts[i], ci);
        push(m, pts[j], cj);
        push(m, pts[j], cj.withAlpha(0), fringe[j]);
        push(m, pts[i], ci);
        push(m, pts[j], cj.withAlpha(0), fringe[j]);
        push(m, pts[i], ci.withAlpha(0), fringe[i]);
    }
}

}  // namespace

// --- fills and strokes --------------------------------------------------------

void fillPolygon(SmoothMesh& mesh, std::span<const Vec2> outline, const std::function<Color(Vec2)>& paint,
                 float finestEdge) {
    std::vector<Vec2> pts = cleanOutline(outline);
    // Points on a straight side would leave a vertex of the fringe in the middle of a triangle's edge.
    for (size_t i = 0; pts.size() > 3 && i < pts.size();) {
        Vec2 a = pts[(i + pts.size() - 1) % pts.size()], b = pts[i], c = pts[(i + 1) % pts.size()];
        if (cross(b - a, c - b) == 0 && dot(b - a, c - b) > 0)
            pts.erase(pts.begin() + static_cast<long>(i));
        else
            ++i;
    }
    if (pts.size() < 3) return;
    float area = signedArea(pts);
    if (std::fabs(area) < kWeld * kWeld) return;
    if (area < 0) std::reverse(pts.begin(), pts.end());
    GradientRefiner refine(paint, finestEdge);
    bool convex = true;
    for (size_t i = 0; i < pts.size() && convex; ++i)
        convex = cross(pts[(i + 1) % pts.size()] - pts[i],
                       pts[(i + 2) % pts.size()] - pts[(i + 1) % pts.size()]) > 0;
    if (convex) {
        // A fan from the middle: even triangles, and radial gradients split along their spokes.
        Vec2 middle;
        for (Vec2 p : pts) middle += p;
        middle = middle / static_cast<float>(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            refine.triangle(mesh, middle, pts[i], pts[(i + 1) % pts.size()]);
    } else {
        for (auto& t : triangulate(pts)) refine.triangle(mesh, pts[t[0]], pts[t[1]], pts[t[2]]);
    }
    // The fringe runs through the same edge points as the split triangles.
    std::vector<Vec2> edge;
    for (size_t i = 0; i < pts.size(); ++i) {
        edge.push_back(pts[i]);
        refine.edgePoints(pts[i], pts[(i + 1) % pts.size()], edge);
    }
    fringeRing(mesh, edge, outlineFringe(edge), paint);
}

namespace {

// A fan round `center` from direction `from` to `to` (unit vectors, `sweep` radians
// apart). The end points are exactly center + from * radius and center + to * radius,
// so they meet the neighbouring quads vertex for vertex and leave no cracks.
struct Arc {
    Vec2 center;
    float radius;
    Vec2 from, to;
    float sweep;
    int steps;
};

void emitArc(SmoothMesh& m, const Arc& a, Color c) {
    Color clear = c.withAlpha(0);
    Vec2 prev = a.from;
    for (int s = 1; s <= a.steps; ++s) {
        Vec2 dir =
            s == a.steps ? a.to : rotated(a.from, a.sweep * kRadToDeg * static_cast<float>(s) / a.steps);
        Vec2 p0 = a.center + prev * a.radius, p1 = a.center + dir * a.radius;
        push(m, a.center, c);
        push(m, p0, c);
        push(m, p1, c);
        push(m, p0, c);
        push(m, p1, c);
        push(m, p1, clear, dir);
        push(m, p0, c);
        push(m, p1, clear, dir);
        push(m, p0, clear, prev);
        prev = dir;
    }
}

int arcSteps(float sweep, int perHalfTurn) {
    if (perHalfTurn <= 0) return 1;
    return std::max(1,
                    static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / static_cast<float>(perHalfTurn)))));
}

// Gentle bends are mitred: a round join there would be invisible and cost three times as much.
constexpr float kMiterBelow = 25 * kDegToRad;

// Where one segment meets the next: mitred (one shared edge) or round (a fan round the point).
struct Join {
    bool miter = false;
    Vec2 offset;  // mitred: from the point to the left edge, in half widths; also the fringe there
    float sweep = 0;
};

// The cross-section at one end of a segment, left to right: two points, or three
// with the centre where a round join or end attaches.
struct Section {
    Vec2 left, center, right;
    Vec2 leftFringe, rightFringe;
    bool split;
};

Section sectionAt(const StrokePoint& p, Vec2 normal, const Join* join) {
    float h = p.width * 0.5f;
    if (join && join->miter)
        return {p.position + join->offset * h,
                p.position,
                p.position - join->offset * h,
                join->offset,
                -join->offset,
                false};
    return {p.position + normal * h, p.position, p.position - normal * h, normal, -normal, true};
}

void emitBand(SmoothMesh& m, const Section& s, Color cs, const Section& e, Color ce) {
    auto tri = [&](Vec2 a, Color ca, Vec2 b, Color cb, Vec2 c, Color cc) {
        push(m, a, ca);
        push(m, b, cb);
        push(m, c, cc);
    };
    if (s.split && e.split) {
        tri(s.left, cs, s.center, cs, e.center, ce);
        tri(s.left, cs, e.center, ce, e.left, ce);
        tri(s.center, cs, s.right, cs, e.right, ce);
        tri(s.center, cs, e.right, ce, e.center, ce);
    } else if (s.split) {
        tri(s.left, cs, s.center, cs, e.left, ce);
        tri(s.center, cs, e.right, ce, e.left, ce);
        tri(s.center, cs, s.right, cs, e.right, ce);
    } else if (e.split) {
        tri(s.left, cs, s.right, cs, e.center, ce);
        tri(s.left, cs, e.center, ce, e.left, ce);
        tri(s.right, cs, e.right, ce, e.center, ce);
    } else {
        tri(s.left, cs, s.right, cs, e.right, ce);
        tri(s.left, cs, e.right, ce, e.left, ce);
    }
    // Both long sides fade out.
    Color clearS = cs.withAlpha(0), clearE = ce.withAlpha(0);
    for (int side = 0; side < 2; ++side) {
        Vec2 a = side ? s.right : s.left, b = side ? e.right : e.left;
        Vec2 fa = side ? s.rightFringe : s.leftFringe, fb = side ? e.rightFringe : e.leftFringe;
        push(m, a, cs);
        push(m, b, ce);
        push(m, b, clearE, fb);
        push(m, a, cs);
        push(m, b, clearE, fb);
        push(m, a, clearS, fa);
    }
}

}  // namespace

void strokePolyline(SmoothMesh& m, std::span<const StrokePoint> input, const StrokeStyle& style) {
    std::vector<StrokePoint> pts;
    pts.reserve(input.size());
    float widest = 0;
    for (const StrokePoint& p : input) {
        if (!finite(p.position) || !std::isfinite(p.width)) continue;
        if (!pts.empty() && distance(pts.back().position, p.position) <= kWeld) continue;
        pts.push_back(p);
        pts.back().width = std::max(0.0f, p.width);
        widest = std::max(widest, pts.back().width);
    }
    bool closed = style.closed;
    if (closed)
        while (pts.size() > 2 && distance(pts.front().position, pts.back().position) <= kWeld) pts.pop_back();
    if (pts.size() < 2 || widest <= 0) return;
    if (pts.size() < 3) closed = false;

    size_t n = pts.size();
    size_t segments = closed ? n : n - 1;
    std::vector<Vec2> dir(segments);
    std::vector<float> len(segments);
    for (size_t i = 0; i < segments; ++i) {
        Vec2 d = pts[(i + 1) % n].position - pts[i].position;
        len[i] = length(d);
        dir[i] = d / len[i];
    }

    // joins[i] is the join at point i (none at the ends of an open line).
    std::vector<Join> joins(n);
    std::vector<bool> hasJoin(n, closed);
    for (size_t i = 0; i < n; ++i) {
        if (!closed && (i == 0 || i == n - 1)) continue;
        hasJoin[i] = true;
        size_t in = (i + segments - 1) % segments, out = i % segments;
        Join& j = joins[i];
        j.sweep = std::atan2(cross(dir[in], dir[out]), dot(dir[in], dir[out]));
        float half = pts[i].width * 0.5f;
        // A miter whose inner corner would reach past a neighbouring segment folds over; those go round.
        if (std::fabs(j.sweep) < kMiterBelow &&
            half * std::tan(std::fabs(j.sweep) * 0.5f) < 0.5f * std::min(len[in], len[out])) {
            Vec2 bis = normalized(perpendicular(dir[in]) + perpendicular(dir[out]));
            j.miter = true;
            j.offset = bis / dot(bis, perpendicular(dir[out]));
        }
    }

    m.vertices.reserve(m.vertices.size() + n * 30);
    m.fringe.reserve(m.fringe.size() + n * 30);
    for (size_t i = 0; i < segments; ++i) {
        size_t ia = i, ib = (i + 1) % n;
        Vec2 nrm = perpendicular(dir[i]);
        Section s = sectionAt(pts[ia], nrm, hasJoin[ia] ? &joins[ia] : nullptr);
        Section e = sectionAt(pts[ib], nrm, hasJoin[ib] ? &joins[ib] : nullptr);
        emitBand(m, s, pts[ia].color, e, pts[ib].color);
    }

    // Round joins fill the outside of each sharper bend; the inside is covered by the overlapping bands.
    for (size_t i = 0; i < n; ++i) {
        if (!hasJoin[i] || joins[i].miter) continue;
        Vec2 in = dir[(i + segments - 1) % segments], out = dir[i % segments];
        float sweep = joins[i].sweep;
        Vec2 from = sweep >= 0 ? -perpendicular(in) : perpendicular(in);
        Vec2 to = sweep >= 0 ? -perpendicular(out) : perpendicular(out);
        const StrokePoint& p = pts[i];
        emitArc(m, {p.position, p.width * 0.5f, from, to, sweep, arcSteps(sweep, style.cornerVertices)},
                p.color);
    }

    if (closed) return;
    const StrokePoint& first = pts.front();
    const StrokePoint& last = pts.back();
    Vec2 d0 = dir.front(), d1 = dir.back();
    if (style.capVertices > 0) {
        emitArc(m,
                {first.position, first.width * 0.5f, perpendicular(d0), -perpendicular(d0), kPi,
                 style.capVertices},
                first.color);
        emitArc(
            m,
            {last.position, last.width * 0.5f, -perpendicular(d1), perpendicular(d1), kPi, style.capVertices},
            last.color);
        return;
    }
    // Flat ends still fade out over a fringe.
    auto flatEnd = [&](const StrokePoint& p, Vec2 d, Vec2 outward) {
        Vec2 nrm = perpendicular(d) * (p.width * 0.5f);
        Vec2 l = p.position + nrm, r = p.position - nrm;
        Color clear = p.color.withAlpha(0);
        for (auto [u, v] : {std::pair{l, p.position}, std::pair{p.position, r}}) {
            push(m, u, p.color);
            push(m, v, p.color);
            push(m, v, clear, outward);
            push(m, u, p.color);
            push(m, v, clear, outward);
            push(m, u, clear, outward);
        }
    };
    flatEnd(first, d0, -d0);
    flatEnd(last, d1, d1);
}

void drawSmoothMesh(DrawList& out, const SmoothMesh& mesh, const Affine& toPixels, Color tint,
                    float featherPx) {
    size_t count = mesh.vertices.size() - mesh.vertices.size() % 3;
    if (count == 0 || tint.a <= 0) return;
    const float a = toPixels.m[0][0], b = toPixels.m[0][1], c = toPixels.m[1][0], d = toPixels.m[1][1];
    const float det = toPixels.det2();
    if (!(std::fabs(det) > 1e-12f)) return;  // squashed flat (or not a number): nothing to see
    // Normals move with the inverse transpose; scaled so a unit fringe is featherPx long on a uniform scale.
    const float k = (det < 0 ? -featherPx : featherPx) / std::sqrt(std::fabs(det));
    const float tx = toPixels.t.x, ty = toPixels.t.y;
    DrawVertex* dst = out.appendTriangles(count);
    const bool plainTint = tint == Color{};
    for (size_t i = 0; i < count; ++i) {
        const DrawVertex& v = mesh.vertices[i];
        Vec2 f = mesh.fringe[i];
        Vec2 p{a * v.position.x + b * v.position.y + tx, c * v.position.x + d * v.position.y + ty};
        if (f.x != 0 || f.y != 0) p += Vec2{d * f.x - c * f.y, -b * f.x + a * f.y} * k;
        dst[i].position = p;
        dst[i].uv = v.uv;
        dst[i].color = plainTint ? v.color : v.color * tint;
    }
}

// --- art files ------------------------------------------------------------------

namespace {

struct GradientStop {
    float offset;
    Color color;
};

// A fill: one colour, or a linear or radial gradient through stops.
struct Paint {
    enum class Kind { Solid, Linear, Radial } kind = Kind::Solid;
    Color color{0, 0, 0, 1};
    Vec2 from, to;  // linear
    Vec2 center;    // radial
    float radius = 1;
    std::vector<GradientStop> stops;

    float extent() const { return kind == Kind::Linear ? distance(from, to) : radius; }
    Color at(Vec2 p) const {
        if (kind == Kind::Solid) return color;
        float t = 0;
        if (kind == Kind::Linear) {
            Vec2 axis = to - from;
            float len2 = dot(axis, axis);
            t = len2 > 0 ? dot(p - from, axis) / len2 : 0;
        } else {
            t = radius > 0 ? distance(p, center) / radius : 0;
        }
        if (t <= stops.front().offset) return stops.front().color;
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].offset) {
                float span = stops[i].offset - stops[i - 1].offset;
                return lerp(stops[i - 1].color, stops[i].color,
                            span > 0 ? (t - stops[i - 1].offset) / span : 1);
            }
        return stops.back().color;
    }
};

// Reads one art file, collecting every problem with its JSON path.
class ArtReader {
  public:
    ArtReader(ReadContext ctx, float scale) : ctx_(std::move(ctx)), scale_(scale) {}

    void shape(const Json& j, const ReadContext& at, VectorArt& art) {
        if (!j.is_object()) return at.error("expected an object, found " + jsonTypeName(j));
        std::string type;
        if (!j.contains("type") || !j["type"].is_string())
            return at.member("type").error(
                "missing the shape type (circle, ellipse, rect, roundedRect, polygon, stroke)");
        type = j["type"].get<std::string>();
        using Builder = void (ArtReader::*)(const Json&, const ReadContext&, VectorArt&);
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
    bool number(const Json& j, const char* key, const ReadContext& at, float& out, bool required, float min) {
        if (!j.contains(key)) {
            if (required) at.member(key).error("missing");
            return !required;
        }
        ReadContext sub = at.member(key);
        if (!FieldCodec<float>::read(out, j[key], sub)) return false;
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
        for (Vec2& p : out) p *= scale_;
        return true;
    }
    static bool color(const Json& j, ReadContext at, Color& out) {
        return FieldCodec<Color>::read(out, j, at);
    }

    bool paint(const Json& j, const ReadContext& at, Paint& out) {
        if (!j.is_object()) {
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
            ok = vec(j, "from", at, out.from, true) && ok;
            ok = vec(j, "to", at, out.to, true) && ok;
            out.from *= scale_;
            out.to *= scale_;
        } else if (kind == "radial") {
            out.kind = Paint::Kind::Radial;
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
    void finishClosed(const Json& j, const ReadContext& at, VectorArt& art,
                      const std::vector<Vec2>& outline) {
        if (j.contains("fill")) {
            Paint p;
            if (paint(j["fill"], at.member("fill"), p)) {
                bool gradient = p.kind != Paint::Kind::Solid;
                fillPolygon(
                    art, outline, [&p](Vec2 q) { return p.at(q); }, gradient ? p.extent() / 16 : 0);
            }
        }
        outlineOf(j, at, art, outline, true, nullptr);
    }

    void outlineOf(const Json& j, const ReadContext& at, VectorArt& art, const std::vector<Vec2>& path,
                   bool closed, const std::vector<float>* widths) {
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
        width *= scale_;
        std::vector<StrokePoint> pts;
        for (size_t i = 0; i < path.size(); ++i)
            pts.push_back({path[i], widths ? (*widths)[i] + 2 * width : width, c});
        strokePolyline(art, pts, pen(closed, width));
    }

    // Round parts of a thin pen need few steps: at sprite sizes they span a few pixels.
    static StrokeStyle pen(bool closed, float width) {
        int steps = std::clamp(static_cast<int>(std::ceil(width * 60)), 2, 8);
        return {closed, steps, steps};
    }

    static int circleSegments(float radius) {
        return std::clamp(static_cast<int>(std::ceil(kPi * std::sqrt(250.0f * radius))), 16, 128);
    }

    static std::vector<Vec2> ellipsePoints(Vec2 c, Vec2 r, float rotation) {
        int n = circleSegments(std::max(r.x, r.y));
        std::vector<Vec2> pts;
        for (int i = 0; i < n; ++i) {
            float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
            pts.push_back(c + rotated({std::cos(t) * r.x, std::sin(t) * r.y}, rotation));
        }
        return pts;
    }

    void circle(const Json& j, const ReadContext& at, VectorArt& art) {
        Vec2 c;
        float r = 0;
        bool ok = vec(j, "center", at, c, false);
        ok = number(j, "radius", at, r, true, 0) && ok;
        if (!ok) return;
        c *= scale_;
        finishClosed(j, at, art, ellipsePoints(c, {r * scale_, r * scale_}, 0));
    }

    void ellipse(const Json& j, const ReadContext& at, VectorArt& art) {
        Vec2 c, r;
        float rotation = 0;
        bool ok = vec(j, "center", at, c, false);
        ok = vec(j, "radii", at, r, true) && ok;
        ok = number(j, "rotation", at, rotation, false, -1e9f) && ok;
        if (ok && (r.x <= 0 || r.y <= 0)) at.member("radii").error("radii must be above 0"), ok = false;
        if (!ok) return;
        c *= scale_;
        finishClosed(j, at, art, ellipsePoints(c, r * scale_, rotation));
    }

    // rect and roundedRect
    void rect(const Json& j, const ReadContext& at, VectorArt& art) {
        Vec2 c, size;
        float rotation = 0, radius = 0;
        bool ok = vec(j, "center", at, c, false);
        ok = vec(j, "size", at, size, true) && ok;
        ok = number(j, "rotation", at, rotation, false, -1e9f) && ok;
        bool rounded = j["type"] == "roundedRect";
        if (rounded) ok = number(j, "radius", at, radius, true, 0) && ok;
        if (ok && (size.x <= 0 || size.y <= 0))
            at.member("size").error("width and height must be above 0"), ok = false;
        if (!ok) return;
        c *= scale_;
        Vec2 h = size * (0.5f * scale_);
        radius = std::min(radius * scale_, std::min(h.x, h.y));
        std::vector<Vec2> local;
        if (radius <= 0) {
            local = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        } else {
            int quarter = std::max(4, circleSegments(radius) / 4);
            Vec2 centers[4] = {{h.x - radius, -h.y + radius},
                               {h.x - radius, h.y - radius},
                               {-h.x + radius, h.y - radius},
                               {-h.x + radius, -h.y + radius}};
            for (int q = 0; q < 4; ++q)
                for (int i = 0; i <= quarter; ++i) {
                    float t = (static_cast<float>(q) - 1 + static_cast<float>(i) / quarter) * kPi / 2;
                    local.push_back(centers[q] + Vec2{std::cos(t), std::sin(t)} * radius);
                }
        }
        std::vector<Vec2> pts;
        for (Vec2 p : local) pts.push_back(c + rotated(p, rotation));
        finishClosed(j, at, art, pts);
    }

    void polygon(const Json& j, const ReadContext& at, VectorArt& art) {
        std::vector<Vec2> pts;
        if (!points(j, at, pts, 3)) return;
        finishClosed(j, at, art, pts);
    }

    void stroke(const Json& j, const ReadContext& at, VectorArt& art) {
        std::vector<Vec2> pts;
        float width = 0, endWidth = -1;
        bool closed = false;
        bool ok = points(j, at, pts, 2);
        ok = number(j, "width", at, width, true, 0) && ok;
        ok = number(j, "endWidth", at, endWidth, false, 0) && ok;
        if (j.contains("closed")) {
            ReadContext ca = at.member("closed");
            ok = FieldCodec<bool>::read(closed, j["closed"], ca) && ok;
        }
        if (!j.contains("fill")) at.member("fill").error("a stroke needs a fill (its colour)"), ok = false;
        Paint p;
        if (ok) ok = paint(j["fill"], at.member("fill"), p);
        if (!ok) return;
        width *= scale_;
        endWidth = endWidth < 0 ? width : endWidth * scale_;
        // Width tapers by length along the stroke.
        std::vector<float> lengths{0};
        for (size_t i = 1; i < pts.size(); ++i)
            lengths.push_back(lengths.back() + distance(pts[i - 1], pts[i]));
        float total = std::max(lengths.back(), 1e-9f);
        std::vector<float> widths;
        for (float l : lengths) widths.push_back(width + (endWidth - width) * l / total);
        // The outline goes underneath, showing its width on either side.
        outlineOf(j, at, art, pts, closed, &widths);
        std::vector<StrokePoint> sp;
        for (size_t i = 0; i < pts.size(); ++i) sp.push_back({pts[i], widths[i], p.at(pts[i])});
        size_t before = art.vertices.size();
        strokePolyline(art, sp, pen(closed, std::max(width, endWidth)));
        if (p.kind != Paint::Kind::Solid)
            for (size_t i = before; i < art.vertices.size(); ++i) {
                Color c = p.at(art.vertices[i].position);
                art.vertices[i].color = c.withAlpha(c.a * (art.fringe[i] == Vec2{} ? 1.0f : 0.0f));
            }
    }

    ReadContext ctx_;
    float scale_ = 1;
};

}  // namespace

std::unique_ptr<VectorArt> buildVectorArt(const Json& doc, const std::string& file,
                                          std::vector<std::string>& errors) {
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
        if (FieldCodec<float>::read(scale, doc["scale"], sa) && !(scale > 0)) sa.error("must be above 0");
    }
    for (auto& [key, value] : doc.items())
        if (key != "shapes" && key != "scale") ctx.member(key).error("unknown key (shapes, scale)");
    ReadContext shapesAt = ctx.member("shapes");
    if (!doc.contains("shapes") || !doc["shapes"].is_array()) {
        shapesAt.error("expected a list of shapes");
        return nullptr;
    }
    auto art = std::make_unique<VectorArt>();
    ArtReader reader(ctx, scale);
    for (size_t i = 0; i < doc["shapes"].size(); ++i)
        reader.shape(doc["shapes"][i], shapesAt.element(i), *art);
    if (errors.size() != errorsBefore) return nullptr;
    if (!art->vertices.empty()) {
        art->min = art->max = art->vertices.front().position;
        for (auto& v : art->vertices) {
            art->min = {std::min(art->min.x, v.position.x), std::min(art->min.y, v.position.y)};
            art->max = {std::max(art->max.x, v.position.x), std::max(art->max.y, v.position.y)};
        }
    }
    return art;
}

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
    return cache.emplace(resourcePath, std::move(art)).first->second.get();
}

void drawVectorArt(DrawList& out, const VectorArt& art, const Affine& toPixels, Color tint) {
    drawSmoothMesh(out, art, toPixels, tint);
}

}  // namespace ink
