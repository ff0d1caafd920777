/*
 * Turns JSON shape descriptions into triangle meshes with soft edges and draws them under a
 * transform. loadVectorArt reads and caches a file, buildVectorArt checks it and has ArtReader
 * append each shape to one VectorArt, and drawVectorArt passes that mesh to drawSmoothMesh. Each
 * vertex carries a fringe direction next to its position: zero for the solid body, outward for a
 * transparent copy of the edge. Only drawSmoothMesh moves vertices along it, so the soft edge
 * keeps its pixel width at different scales. Shapes are appended in file order, and one error
 * anywhere makes the whole build return null.
 */
#include "platform/vector_art.h"

#include <array>
#include <map>

#include "platform/log.h"
#include "platform/registry.h"
#include "platform/resources.h"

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

// An edge going right, (1, 0), gives (0, -1), which is below the bottom side of a
// counter-clockwise square. For a clockwise outline the result would point inwards, which is why
// fills reverse those first.
Vec2 outwardNormal(Vec2 a, Vec2 b) {  // right of a -> b: outside for a counter-clockwise outline
    Vec2 d = normalized(b - a);
    return {d.y, -d.x};
}

// The two vectors must stay equally long, as drawSmoothMesh reads the fringe by vertex index.
// Three calls in a row make one triangle.
void push(SmoothMesh& m, Vec2 p, Color c, Vec2 fringe = {}) {
    m.vertices.push_back({p, c, {}});
    m.fringe.push_back(fringe);
}

// Consecutive repeats and non-finite points removed; for a closed outline also the repeat of the first point.
std::vector<Vec2> cleanOutline(std::span<const Vec2> in) {
    std::vector<Vec2> out;
    for (Vec2 p : in) {
        if (!finite(p)) continue;
        // The distance is taken from the last kept point, so a run of tiny steps still yields a
        // point once it has moved more than kWeld in total.
        if (out.empty() || distance(out.back(), p) > kWeld) out.push_back(p);
    }
    while (out.size() > 1 && distance(out.front(), out.back()) <= kWeld) out.pop_back();
    return out;
}

// Shoelace sum: positive for counter-clockwise outlines, negative for clockwise ones. The unit
// square from (0, 0) by way of (1, 0) adds up to 2 and returns 1.
float signedArea(const std::vector<Vec2>& pts) {
    float a = 0;
    for (size_t i = 0; i < pts.size(); ++i) a += cross(pts[i], pts[(i + 1) % pts.size()]);
    return a * 0.5f;
}

// Expects a counter-clockwise triangle. Points on an edge count as inside, so a vertex touching a
// candidate ear keeps it from being clipped.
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
                // An outline may visit one position twice under different indices. insideTriangle
                // would count such a twin of a corner as inside and block the ear.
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
            // n and the positions in idx are out of date after the erase, so the search starts
            // over.
            break;
        }
        if (!clipped) break;
    }
    // Normally three indices are left and this adds the last triangle; after a pass without an ear
    // it fans out whatever remains.
    for (size_t i = 1; i + 1 < idx.size(); ++i) tris.push_back({idx[0], idx[i], idx[i + 1]});
    return tris;
}

// The point i/k of the way along an edge, computed the same way from either end
// so that triangles sharing the edge share its points exactly.
Vec2 edgePoint(Vec2 a, Vec2 b, int i, int k) {
    bool swap = a.x > b.x || (a.x == b.x && a.y > b.y);
    // Rounding differs with direction, which would open hairline gaps between neighbours. From (4,
    // 0) to (0, 0) with i = 1 and k = 4 the ends are swapped and i becomes 3, giving (3, 0)
    // exactly as i = 3 does from the other end.
    if (swap) std::swap(a, b), i = k - i;
    return a + (b - a) * (static_cast<float>(i) / static_cast<float>(k));
}

// Splits a triangle into k*k similar ones.
void subdivide(SmoothMesh& m, Vec2 a, Vec2 b, Vec2 c, int k, const std::function<Color(Vec2)>& paint) {
    // Points on the three sides go through edgePoint because a neighbouring triangle computes them
    // too; inner points belong to this triangle alone.
    auto at = [&](int i, int j) {  // i steps towards b, j towards c
        if (j == 0) return edgePoint(a, b, i, k);
        if (i == 0) return edgePoint(a, c, j, k);
        if (i + j == k) return edgePoint(b, c, j, k);
        return a + (b - a) * (static_cast<float>(i) / k) + (c - a) * (static_cast<float>(j) / k);
    };
    for (int j = 0; j < k; ++j)
        for (int i = 0; i + j < k; ++i) {
            Vec2 p0 = at(i, j), p1 = at(i + 1, j), p2 = at(i, j + 1);
            push(m, p0, paint(p0));
            push(m, p1, paint(p1));
            push(m, p2, paint(p2));
            // The cell's second, inverted triangle exists only where it stays inside the slanted
            // side. For k = 3 that makes 6 upright and 3 inverted ones, 9 in all.
            if (i + j + 1 < k) {
                Vec2 p3 = at(i + 1, j + 1);
                push(m, p1, paint(p1));
                push(m, p3, paint(p3));
                push(m, p2, paint(p2));
            }
        }
}

// Per-vertex fringe of a counter-clockwise outline: the outward miter, capped.
std::vector<Vec2> outlineFringe(const std::vector<Vec2>& pts) {
    size_t n = pts.size();
    std::vector<Vec2> out(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 n0 = outwardNormal(pts[(i + n - 1) % n], pts[i]);
        Vec2 n1 = outwardNormal(pts[i], pts[(i + 1) % n]);
        Vec2 bis = normalized(n0 + n1);
        // Where the outline turns straight back the two normals cancel and leave no direction; the
        // next edge's normal stands in.
        if (bis == Vec2{}) bis = n1;
        float c = dot(bis, n1);
        // Dividing by the cosine of half the turn keeps the fringe one unit wide along both edges.
        // A square corner has c = 0.707 and length 1.41; below c = 1/3 the length stays at
        // kMaxMiter.
        out[i] = bis / std::max(c, 1.0f / kMaxMiter);
    }
    return out;
}

// Each edge becomes two triangles between the outline and a transparent copy of it. Both copies
// share the same positions, so the ring has no area until drawSmoothMesh pushes the outer one out
// along its fringe.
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

// A fan from `center` with `rings` rings, for convex shapes: gradients get rings to bend on.
void fillConvex(SmoothMesh& m, Vec2 center, const std::vector<Vec2>& ccw, int rings,
                const std::function<Color(Vec2)>& paint) {
    size_t n = ccw.size();
    for (size_t i = 0; i < n; ++i) {
        // Ring r spans the fractions r / rings to (r + 1) / rings of the way from the centre to
        // the outline. This covers the shape without folding over only if the whole outline can be
        // seen from the centre, as in a convex shape.
        Vec2 a = ccw[i] - center, b = ccw[(i + 1) % n] - center;
        for (int r = 0; r < rings; ++r) {
            float t0 = static_cast<float>(r) / rings, t1 = static_cast<float>(r + 1) / rings;
            Vec2 a0 = center + a * t0, b0 = center + b * t0, a1 = center + a * t1, b1 = center + b * t1;
            if (r > 0) {
                push(m, a0, paint(a0));
                push(m, b0, paint(b0));
                push(m, b1, paint(b1));
            }
            push(m, a0, paint(a0));
            push(m, b1, paint(b1));
            push(m, a1, paint(a1));
        }
    }
    fringeRing(m, ccw, outlineFringe(ccw), paint);
}

}  // namespace

// --- fills and strokes --------------------------------------------------------

void fillPolygon(SmoothMesh& mesh, std::span<const Vec2> outline, const std::function<Color(Vec2)>& paint,
                 float maxEdge) {
    std::vector<Vec2> pts = cleanOutline(outline);
    // Points on a straight side would leave a vertex of the fringe in the middle of a triangle's edge.
    for (size_t i = 0; pts.size() > 3 && i < pts.size();) {
        // After an erase i stays put, because the point that moved into its place has a new
        // neighbour to be tested against.
        Vec2 a = pts[(i + pts.size() - 1) % pts.size()], b = pts[i], c = pts[(i + 1) % pts.size()];
        if (cross(b - a, c - b) == 0 && dot(b - a, c - b) > 0)
            pts.erase(pts.begin() + static_cast<long>(i));
        else
            ++i;
    }
    if (pts.size() < 3) return;
    float area = signedArea(pts);
    if (std::fabs(area) < kWeld * kWeld) return;
    // Ear clipping and the outward normals both rely on counter-clockwise order, while the caller
    // may list points either way.
    if (area < 0) std::reverse(pts.begin(), pts.end());
    auto tris = triangulate(pts);
    int k = 1;
    if (maxEdge > 0) {
        float longest = 0;
        for (auto& t : tris)
            for (int e = 0; e < 3; ++e) longest = std::max(longest, distance(pts[t[e]], pts[t[(e + 1) % 3]]));
        // One k serves all triangles, so shared edges are split alike. A longest edge of 10 with
        // maxEdge 3 gives 4 parts a side and 16 pieces per triangle; the cap of 16 parts bounds
        // that at 256.
        k = std::clamp(static_cast<int>(std::ceil(longest / maxEdge)), 1, 16);
    }
    for (auto& t : tris) subdivide(mesh, pts[t[0]], pts[t[1]], pts[t[2]], k, paint);
    // The fringe runs through the same edge points as the split triangles.
    std::vector<Vec2> edge;
    for (size_t i = 0; i < pts.size(); ++i)
        for (int s = 0; s < k; ++s) edge.push_back(edgePoint(pts[i], pts[(i + 1) % pts.size()], s, k));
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
    // Number of wedges in the fan; it must be at least 1, since with 0 emitArc draws nothing.
    int steps;
};

void emitArc(SmoothMesh& m, const Arc& a, Color c) {
    Color clear = c.withAlpha(0);
    Vec2 prev = a.from;
    for (int s = 1; s <= a.steps; ++s) {
        // The last direction is taken from `to` itself: a rotated one would carry rounding and
        // could miss the neighbour's corner by a hair. rotated() works in degrees, hence the
        // conversion.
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

// A half turn gets perHalfTurn wedges and smaller turns their share, rounded up: 0.5 radians at 8
// per half turn is 1.27, so 2 wedges. A count of 0 leaves a single flat wedge, which bevels the
// corner.
int arcSteps(float sweep, int perHalfTurn) {
    if (perHalfTurn <= 0) return 1;
    return std::max(1,
                    static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / static_cast<float>(perHalfTurn)))));
}

}  // namespace

// Builds the stroke from overlapping parts: a quad with side fringes per segment, a round fan on
// the outside of each bend, and caps or flat ends unless closed. Colour and width change evenly
// between points because the triangles span from one to the next. Fewer than two distinct points,
// or no width above 0, add nothing.
void strokePolyline(SmoothMesh& m, std::span<const StrokePoint> input, const StrokeStyle& style) {
    std::vector<StrokePoint> pts;
    pts.reserve(input.size());
    float widest = 0;
    for (const StrokePoint& p : input) {
        if (!finite(p.position) || !std::isfinite(p.width)) continue;
        // A repeated point would give a segment without direction; the first of the run keeps its
        // colour and width.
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
    for (size_t i = 0; i < segments; ++i) dir[i] = normalized(pts[(i + 1) % n].position - pts[i].position);

    // A segment takes 24 vertices and each join wedge 9 more, so 36 a point is an estimate that
    // saves reallocations, not a limit.
    m.vertices.reserve(m.vertices.size() + n * 36);
    m.fringe.reserve(m.fringe.size() + n * 36);
    for (size_t i = 0; i < segments; ++i) {
        const StrokePoint& a = pts[i];
        const StrokePoint& b = pts[(i + 1) % n];
        Vec2 nrm = perpendicular(dir[i]);
        float ha = a.width * 0.5f, hb = b.width * 0.5f;
        Vec2 la = a.position + nrm * ha, ra = a.position - nrm * ha;
        Vec2 lb = b.position + nrm * hb, rb = b.position - nrm * hb;
        // Split along the centre line: joins and caps meet the ends at the centre point.
        const Vec2 quad[2][4] = {{la, a.position, b.position, lb}, {a.position, ra, rb, b.position}};
        for (auto& q : quad) {
            push(m, q[0], a.color);
            push(m, q[1], a.color);
            push(m, q[2], b.color);
            push(m, q[0], a.color);
            push(m, q[2], b.color);
            push(m, q[3], b.color);
        }
        // nrm points to the left of the direction of travel, so side 1 is the left edge and -1 the
        // right, each with its fringe pointing away from the line.
        for (float side : {1.0f, -1.0f}) {
            Vec2 pa = side > 0 ? la : ra, pb = side > 0 ? lb : rb, f = nrm * side;
            push(m, pa, a.color);
            push(m, pb, b.color);
            push(m, pb, b.color.withAlpha(0), f);
            push(m, pa, a.color);
            push(m, pb, b.color.withAlpha(0), f);
            push(m, pa, a.color.withAlpha(0), f);
        }
    }

    // Round joins fill the outside of each bend; the inside is covered by the overlapping quads.
    size_t firstJoin = closed ? 0 : 1, lastJoin = closed ? n : n - 1;
    for (size_t i = firstJoin; i < lastJoin; ++i) {
        // Segment i starts at point i, so the one arriving there is i - 1. On a closed outline
        // point 0 wraps round to the last segment.
        Vec2 in = dir[(i + segments - 1) % segments], out = dir[i % segments];
        // Signed turn from the arriving to the leaving direction. A left turn, positive, opens a
        // gap on the right side, so the fan runs between the two right-hand normals; a right turn
        // mirrors this.
        float sweep = std::atan2(cross(in, out), dot(in, out));
        Vec2 from = sweep >= 0 ? -perpendicular(in) : perpendicular(in);
        Vec2 to = sweep >= 0 ? -perpendicular(out) : perpendicular(out);
        const StrokePoint& p = pts[i % n];
        emitArc(m, {p.position, p.width * 0.5f, from, to, sweep, arcSteps(sweep, style.cornerVertices)},
                p.color);
    }

    if (closed) return;
    const StrokePoint& first = pts.front();
    const StrokePoint& last = pts.back();
    Vec2 d0 = dir.front(), d1 = dir.back();
    // The half turn runs counter-clockwise, so starting from the left normal at the first point it
    // passes behind the line, and from the right normal at the last point it passes in front.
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
    const float det = a * d - b * c;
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
        // At a uniform scale of 2 the matrix part gives length 2 and k is featherPx / 2, so a unit
        // fringe comes out featherPx long. For a mirroring transform det is negative, and the sign
        // of k turns the fringe outward again.
        if (f.x != 0 || f.y != 0) p += Vec2{d * f.x - c * f.y, -b * f.x + a * f.y} * k;
        dst[i].position = p;
        dst[i].uv = v.uv;
        dst[i].color =
            plainTint ? v.color
                      : Color{v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a};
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
    // For a gradient this must not be empty, since at() reads the first and last stop unchecked,
    // and it must be in order of offset.
    std::vector<GradientStop> stops;

    float extent() const { return kind == Kind::Linear ? distance(from, to) : radius; }
    Color at(Vec2 p) const {
        if (kind == Kind::Solid) return color;
        float t = 0;
        if (kind == Kind::Linear) {
            Vec2 axis = to - from;
            float len2 = dot(axis, axis);
            // Projects p onto the axis: from (0, 0) to (10, 0), the point (2.5, 7) gives 0.25. A
            // gradient without length gives 0 everywhere.
            t = len2 > 0 ? dot(p - from, axis) / len2 : 0;
        } else {
            t = radius > 0 ? distance(p, center) / radius : 0;
        }
        // Outside the stops the nearest end colour holds. Two stops at one offset make a hard
        // edge: with 0, 0.5, 0.5 and 1, a t of 0.5 still gives the first of the pair and anything
        // above blends on from the second.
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

    // Problems go to the error list and the caller carries on with the next shape, so one run can
    // list mistakes from several shapes.
    void shape(const Json& j, const ReadContext& at, VectorArt& art) {
        if (!j.is_object()) return at.error("expected an object, found " + jsonTypeName(j));
        std::string type;
        if (!j.contains("type") || !j["type"].is_string())
            return at.member("type").error(
                "missing the shape type (circle, ellipse, rect, roundedRect, polygon, stroke)");
        type = j["type"].get<std::string>();
        using Builder = void (ArtReader::*)(const Json&, const ReadContext&, VectorArt&);
        // Maps a type to its builder and the keys it knows beyond type, fill and outline. A new
        // shape needs an entry here and a method of the same signature.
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
            // A missing optional key succeeds and leaves `out` at the default the caller put
            // there.
            return !required;
        }
        ReadContext sub = at.member(key);
        if (!FieldCodec<float>::read(out, j[key], sub)) return false;
        // Written as a negated test so that a NaN is refused as well.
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
        // Points leave here already scaled; callers must not scale them again.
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
            // The call stands before && ok so that it runs, and reports its errors, even after an
            // earlier field failed.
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

    // Fill and outline of a closed shape; `convexCenter` set for shapes that may be fanned.
    void finishClosed(const Json& j, const ReadContext& at, VectorArt& art, std::vector<Vec2> outline,
                      const Vec2* convexCenter) {
        if (j.contains("fill")) {
            Paint p;
            if (paint(j["fill"], at.member("fill"), p)) {
                auto colorAt = [&p](Vec2 q) { return p.at(q); };
                bool gradient = p.kind != Paint::Kind::Solid;
                // Convex shapes fan out from their centre in rings. Others are split towards edges
                // of an eighth of the gradient's extent, so 80 units aim for edges of up to 10,
                // within the limit fillPolygon puts on splitting.
                if (convexCenter) {
                    std::vector<Vec2> ccw = cleanOutline(outline);
                    if (signedArea(ccw) < 0) std::reverse(ccw.begin(), ccw.end());
                    if (ccw.size() >= 3) fillConvex(art, *convexCenter, ccw, gradient ? 8 : 1, colorAt);
                } else {
                    fillPolygon(art, outline, colorAt, gradient ? p.extent() / 8 : 0);
                }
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
        // With stroke widths given, a width of 4 and an outline of 1 make 6, so 1 shows on either
        // side. Closed shapes pass no widths and get the outline's width as it is, centred on the
        // edge.
        for (size_t i = 0; i < path.size(); ++i)
            pts.push_back({path[i], widths ? (*widths)[i] + 2 * width : width, c});
        strokePolyline(art, pts, {closed, 8, 8});
    }

    static int circleSegments(float radius) {
        // Keeps the gap between chord and curve near 0.002 units: it is about r * pi^2 / (2 *
        // n^2), which this n turns into 1/500. Radius 1 gives 50 segments; the lower clamp adds
        // points to small circles, and the upper one holds from a radius of about 6.6.
        return std::clamp(static_cast<int>(std::ceil(kPi * std::sqrt(250.0f * radius))), 24, 128);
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
        finishClosed(j, at, art, ellipsePoints(c, {r * scale_, r * scale_}, 0), &c);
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
        finishClosed(j, at, art, ellipsePoints(c, r * scale_, rotation), &c);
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
        // Capped at half the shorter side: a 4 by 2 rectangle with radius 3 gets 1 and becomes a
        // pill. Without the cap the corner centres would pass each other.
        radius = std::min(radius * scale_, std::min(h.x, h.y));
        std::vector<Vec2> local;
        bool gradient = j.contains("fill") && j["fill"].is_object();
        if (radius <= 0) {
            // Gradients need points along the sides to bend on.
            int per = gradient ? 8 : 1;
            Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
            for (int s = 0; s < 4; ++s)
                for (int i = 0; i < per; ++i)
                    local.push_back(lerp(corners[s], corners[(s + 1) % 4], static_cast<float>(i) / per));
        } else {
            int quarter = std::max(4, circleSegments(radius) / 4);
            Vec2 centers[4] = {{h.x - radius, -h.y + radius},
                               {h.x - radius, h.y - radius},
                               {-h.x + radius, h.y - radius},
                               {-h.x + radius, -h.y + radius}};
            for (int q = 0; q < 4; ++q)
                for (int i = 0; i <= quarter; ++i) {
                    // Corner q covers the quarter turn from (q - 1) * 90 to q * 90 degrees, so q =
                    // 0 goes from -90 to 0 and the corners follow counter-clockwise. The straight
                    // sides come from joining the end of one corner to the start of the next.
                    float t = (static_cast<float>(q) - 1 + static_cast<float>(i) / quarter) * kPi / 2;
                    local.push_back(centers[q] + Vec2{std::cos(t), std::sin(t)} * radius);
                }
        }
        std::vector<Vec2> pts;
        for (Vec2 p : local) pts.push_back(c + rotated(p, rotation));
        finishClosed(j, at, art, pts, &c);
    }

    void polygon(const Json& j, const ReadContext& at, VectorArt& art) {
        std::vector<Vec2> pts;
        if (!points(j, at, pts, 3)) return;
        // No centre is passed because the outline may be concave, where a fan would spill outside.
        finishClosed(j, at, art, pts, nullptr);
    }

    void stroke(const Json& j, const ReadContext& at, VectorArt& art) {
        std::vector<Vec2> pts;
        // -1 marks endWidth as not given; number() refuses negative values from the file, so the
        // two cannot be confused.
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
        // With width 4, endWidth 0 and lengths 0, 3 and 10 the middle point gets 4 - 4 * 3 / 10 =
        // 2.8.
        for (float l : lengths) widths.push_back(width + (endWidth - width) * l / total);
        // The outline goes underneath, showing its width on either side.
        outlineOf(j, at, art, pts, closed, &widths);
        std::vector<StrokePoint> sp;
        for (size_t i = 0; i < pts.size(); ++i) sp.push_back({pts[i], widths[i], p.at(pts[i])});
        // Marks where this stroke begins, so the recolouring below leaves the outline and earlier
        // shapes alone.
        size_t before = art.vertices.size();
        strokePolyline(art, sp, {closed, 8, 8});
        if (p.kind != Paint::Kind::Solid)
            for (size_t i = before; i < art.vertices.size(); ++i) {
                // Colours set per point blend straight from one point to the next and skip any
                // stop in between; sampling each vertex, those of joins and caps included, follows
                // the gradient more closely. Fringe vertices keep alpha 0, or the soft edge would
                // turn solid.
                Color c = p.at(art.vertices[i].position);
                art.vertices[i].color = c.withAlpha(c.a * (art.fringe[i] == Vec2{} ? 1.0f : 0.0f));
            }
    }

    ReadContext ctx_;
    // Applied once to each length read from the file; angles, stop offsets and colours stay as
    // written.
    float scale_ = 1;
};

}  // namespace

std::unique_ptr<VectorArt> buildVectorArt(const Json& doc, const std::string& file,
                                          std::vector<std::string>& errors) {
    // Only errors added from here on count, so a list already holding some does not fail this
    // file.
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
        // The bounds cover the solid positions, not the fringe, whose width is settled only when
        // drawing. Art without triangles keeps its default bounds.
        art->min = art->max = art->vertices.front().position;
        for (auto& v : art->vertices) {
            art->min = {std::min(art->min.x, v.position.x), std::min(art->min.y, v.position.y)};
            art->max = {std::max(art->max.x, v.position.x), std::max(art->max.y, v.position.y)};
        }
    }
    return art;
}

// The cache owns the art and drops no entry, so the pointer stays good until the program shuts
// down, and later changes to the file are not picked up. Null means the art could not be read or
// built.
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
