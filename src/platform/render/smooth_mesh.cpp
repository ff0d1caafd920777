#include "platform/render/smooth_mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "platform/core/hash.h"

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

// The anti-aliased band along the edge a-b: it fades out to clear along the fringe directions.
void pushFringe(SmoothMesh& m, Vec2 a, Color ca, Vec2 fringeA, Vec2 b, Color cb, Vec2 fringeB) {
    push(m, a, ca);
    push(m, b, cb);
    push(m, b, cb.withAlpha(0), fringeB);
    push(m, a, ca);
    push(m, b, cb.withAlpha(0), fringeB);
    push(m, a, ca.withAlpha(0), fringeA);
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

    // Edge splits of a split triangle, and splits of one fill, at the most: slivers
    // of hostile art (nearly collinear corners far apart) could otherwise split
    // without end. Shipped art stays far below both.
    static constexpr int kDeepestSplit = 24;
    static constexpr int kMostSplits = 1 << 14;

    // `depth` counts the splits at a centre, `edgeDepth` those along edges.
    void triangle(SmoothMesh& m, Vec2 a, Vec2 b, Vec2 c, int depth = 0, int edgeDepth = 0) const {
        bool ab = splits(a, b), bc = splits(b, c), ca = splits(c, a);
        int count = edgeDepth < kDeepestSplit && splitsLeft_ > 0 ? ab + bc + ca : 0;
        if (count > 0) --splitsLeft_;
        if (count == 0) {
            // Edges all straight blends, but the middle may still bend (a highlight inside): split at the
            // centre.
            Vec2 g = (a + b + c) / 3.0f;
            float area = std::fabs(cross(b - a, c - a)) * 0.5f;
            if (finest_ > 0 && depth < 6 && area > finest_ * finest_ &&
                bends(paint_(g), blend3(paint_(a), paint_(b), paint_(c)))) {
                triangle(m, a, b, g, depth + 1, edgeDepth);
                triangle(m, b, c, g, depth + 1, edgeDepth);
                triangle(m, c, a, g, depth + 1, edgeDepth);
                return;
            }
            push(m, a, paint_(a));
            push(m, b, paint_(b));
            push(m, c, paint_(c));
            return;
        }
        // Turn the triangle so that the split edges come first.
        const int next = edgeDepth + 1;
        if (count == 1) {
            if (bc) return triangle(m, b, c, a, depth, edgeDepth);
            if (ca) return triangle(m, c, a, b, depth, edgeDepth);
            Vec2 mab = (a + b) * 0.5f;
            triangle(m, a, mab, c, depth, next);
            triangle(m, mab, b, c, depth, next);
            return;
        }
        if (count == 2) {
            if (!ab) return triangle(m, b, c, a, depth, edgeDepth);
            if (!bc) return triangle(m, c, a, b, depth, edgeDepth);
            Vec2 mab = (a + b) * 0.5f, mbc = (b + c) * 0.5f;
            triangle(m, mab, b, mbc, depth, next);
            triangle(m, a, mab, mbc, depth, next);
            triangle(m, a, mbc, c, depth, next);
            return;
        }
        Vec2 mab = (a + b) * 0.5f, mbc = (b + c) * 0.5f, mca = (c + a) * 0.5f;
        triangle(m, a, mab, mca, depth, next);
        triangle(m, mab, b, mbc, depth, next);
        triangle(m, mca, mbc, c, depth, next);
        triangle(m, mab, mbc, mca, depth, next);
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
    mutable int splitsLeft_ = kMostSplits;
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
                 float finestEdge, bool edgeFringe) {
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
    if (!edgeFringe) return;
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
    Vec2 prev = a.from;
    for (int s = 1; s <= a.steps; ++s) {
        Vec2 dir =
            s == a.steps ? a.to : rotated(a.from, a.sweep * kRadToDeg * static_cast<float>(s) / a.steps);
        Vec2 p0 = a.center + prev * a.radius, p1 = a.center + dir * a.radius;
        push(m, a.center, c);
        push(m, p0, c);
        push(m, p1, c);
        pushFringe(m, p0, c, prev, p1, c, dir);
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
    for (int side = 0; side < 2; ++side) {
        Vec2 a = side ? s.right : s.left, b = side ? e.right : e.left;
        Vec2 fa = side ? s.rightFringe : s.leftFringe, fb = side ? e.rightFringe : e.leftFringe;
        pushFringe(m, a, cs, fa, b, ce, fb);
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
        for (auto [u, v] : {std::pair{l, p.position}, std::pair{p.position, r}})
            pushFringe(m, u, p.color, outward, v, p.color, outward);
    };
    flatEnd(first, d0, -d0);
    flatEnd(last, d1, d1);
}

float pixelScale(const Affine& toPixels) {
    const auto& m = toPixels.m;
    return std::sqrt(std::max(m[0][0] * m[0][0] + m[1][0] * m[1][0], m[0][1] * m[0][1] + m[1][1] * m[1][1]));
}

namespace {

struct VertexKey {
    std::array<float, 10> v;
    bool operator==(const VertexKey&) const = default;
};

VertexKey keyOf(const DrawVertex& v, Vec2 f) {
    return {
        {v.position.x, v.position.y, v.color.r, v.color.g, v.color.b, v.color.a, v.uv.x, v.uv.y, f.x, f.y}};
}

}  // namespace

void weld(SmoothMesh& mesh) {
    if (!mesh.indices.empty()) return;
    const size_t count = mesh.vertices.size() - mesh.vertices.size() % 3;
    // The welded vertices by hash in an open table: a hash map's node per vertex cost
    // more than building the mesh (a pulsing disc is rebuilt every few frames). Two
    // vertices weld when their hashes and all their numbers are equal.
    size_t tableSize = 16;
    while (tableSize < 2 * count) tableSize *= 2;
    std::vector<int> table(tableSize, -1);
    std::vector<std::uint64_t> hashes;
    hashes.reserve(count);
    SmoothMesh out;
    out.indices.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const DrawVertex& v = mesh.vertices[i];
        const Vec2 f = mesh.fringe[i];
        const VertexKey key = keyOf(v, f);
        const std::uint64_t hash = hashValue(key.v);
        size_t slot = hash & (tableSize - 1);
        while (table[slot] >= 0) {
            const auto w = static_cast<size_t>(table[slot]);
            if (hashes[w] == hash && keyOf(out.vertices[w], out.fringe[w]) == key) break;
            slot = (slot + 1) & (tableSize - 1);
        }
        if (table[slot] < 0) {
            table[slot] = static_cast<int>(out.vertices.size());
            hashes.push_back(hash);
            out.vertices.push_back(v);
            out.fringe.push_back(f);
        }
        out.indices.push_back(table[slot]);
    }
    mesh = std::move(out);
}

void keep(SmoothMesh& mesh) {
    static std::atomic<std::uint64_t> next{1};
    mesh.identity.value = next++;
    mesh.lowest = {INFINITY, INFINITY};
    mesh.highest = {-INFINITY, -INFINITY};
    mesh.longestFringe = 0;
    for (const DrawVertex& v : mesh.vertices) {
        mesh.lowest = {std::min(mesh.lowest.x, v.position.x), std::min(mesh.lowest.y, v.position.y)};
        mesh.highest = {std::max(mesh.highest.x, v.position.x), std::max(mesh.highest.y, v.position.y)};
    }
    for (Vec2 f : mesh.fringe) mesh.longestFringe = std::max(mesh.longestFringe, length(f));
}

const SmoothMesh& DerivedMesh::get(std::uint64_t recipe, const std::function<void(SmoothMesh&)>& make) {
    if (recipe == recipe_ && mesh_.identity.value != 0) return mesh_;
    mesh_.clear();
    make(mesh_);
    keep(mesh_);
    recipe_ = recipe;
    return mesh_;
}

namespace {

// What a draw of a mesh shares between its vertices.
struct Placement {
    float a, b, c, d, tx, ty;
    float fringeScale;  // pixels per feather width of fringe, before the transform's own
    Color tint;
    bool plainTint;

    // False when the transform squashes the mesh flat (or is not a number).
    bool setUp(const Affine& toPixels, Color tintIn, float featherPx) {
        a = toPixels.m[0][0], b = toPixels.m[0][1], c = toPixels.m[1][0], d = toPixels.m[1][1];
        tx = toPixels.t.x, ty = toPixels.t.y;
        const float det = toPixels.det2();
        if (!(std::fabs(det) > 1e-12f)) return false;
        // Normals move with the inverse transpose; scaled so a unit fringe is featherPx long on a uniform
        // scale.
        fringeScale = (det < 0 ? -featherPx : featherPx) / std::sqrt(std::fabs(det));
        tint = tintIn;
        plainTint = tint == Color{};
        return true;
    }
    DrawVertex operator()(const DrawVertex& v, Vec2 f) const {
        Vec2 p{a * v.position.x + b * v.position.y + tx, c * v.position.x + d * v.position.y + ty};
        if (f.x != 0 || f.y != 0) p += Vec2{d * f.x - c * f.y, -b * f.x + a * f.y} * fringeScale;
        return {p, plainTint ? v.color : v.color * tint, v.uv};
    }
};

size_t drawnVertexCount(const SmoothMesh& mesh) {
    return mesh.indices.empty() ? mesh.vertices.size() - mesh.vertices.size() % 3 : mesh.vertices.size();
}

}  // namespace

void drawSmoothMesh(DrawList& out, const SmoothMesh& mesh, const Affine& toPixels, Color tint,
                    float featherPx) {
    const size_t count = drawnVertexCount(mesh);
    Placement place;
    if (count == 0 || tint.a <= 0 || !place.setUp(toPixels, tint, featherPx)) return;
    // A kept mesh's piece is known by the mesh and its placing; any other by what it draws.
    auto keptKey = [&] {
        const float transform[] = {place.a, place.b, place.c, place.d, place.tx, place.ty, featherPx};
        return hashValue(tint, hashValue(transform, hashValue(mesh.identity.value)));
    };
    if (mesh.identity.value != 0 && out.defersKeptMeshes()) {
        DrawItem& item = out.piece(keptKey());
        item.placed = {&mesh, toPixels, tint, featherPx};
        // The box of the mesh's corners, widened by the longest fringe at this transform.
        Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
        for (Vec2 corner : {mesh.lowest, mesh.highest, Vec2{mesh.lowest.x, mesh.highest.y},
                            Vec2{mesh.highest.x, mesh.lowest.y}}) {
            Vec2 p = place({corner, {}, {}}, {}).position;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        const float spread =
            std::sqrt(place.a * place.a + place.b * place.b + place.c * place.c + place.d * place.d);
        const float margin = mesh.longestFringe * std::fabs(place.fringeScale) * spread + 1;
        item.bounds = {lo.x - margin, lo.y - margin, hi.x - lo.x + 2 * margin, hi.y - lo.y + 2 * margin};
        return;
    }
    DrawItem& item = out.piece(1);
    if (!mesh.indices.empty())
        item.indices.assign(mesh.indices.begin(), mesh.indices.end() - mesh.indices.size() % 3);
    item.vertices.reserve(count);
    Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (size_t i = 0; i < count; ++i) {
        const DrawVertex v = place(mesh.vertices[i], mesh.fringe[i]);
        item.vertices.push_back(v);
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
    }
    // A pixel of margin: backends snap and sample vertices in their own ways.
    item.bounds = {lo.x - 1, lo.y - 1, hi.x - lo.x + 2, hi.y - lo.y + 2};
    item.key =
        (mesh.identity.value != 0 ? keptKey() : trianglesKey(item.vertices, item.indices, kFnvOffset)) | 1;
}

std::span<const DrawVertex> pieceVertices(const DrawItem& item, std::vector<DrawVertex>& scratch) {
    const PlacedMesh& placed = item.placed;
    if (!placed.mesh) return item.vertices;
    const SmoothMesh& mesh = *placed.mesh;
    Placement place;
    scratch.clear();
    if (!place.setUp(placed.toPixels, placed.tint, placed.featherPx)) return scratch;
    const size_t count = drawnVertexCount(mesh);
    scratch.resize(count);
    for (size_t i = 0; i < count; ++i) scratch[i] = place(mesh.vertices[i], mesh.fringe[i]);
    return scratch;
}

std::span<const int> pieceIndices(const DrawItem& item) {
    if (!item.placed.mesh) return item.indices;
    const std::vector<int>& indices = item.placed.mesh->indices;
    return {indices.data(), indices.size() - indices.size() % 3};
}

}  // namespace ink
