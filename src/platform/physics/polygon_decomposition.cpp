/*
 * Turns a point outline into convex pieces in stages: drop non-finite points, weld and straighten
 * the ring, clip it into triangles, then join triangles back into larger convex polygons. The two
 * middle stages pass indices into one point array, so neighbours are found by matching index pairs
 * rather than positions. Clipping and the convexity tests take a left turn as convex, so the ring
 * is made counter-clockwise before them. Every candidate piece ends in tidyConvexPiece, which
 * decides whether it is kept.
 */
#include "platform/physics/polygon_decomposition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace ink {

namespace {

float distanceSquared(Vec2 a, Vec2 b) {
    return dot(a - b, a - b);
}

// Turn at b going a -> b -> c: positive when it bends left (convex in a counter-clockwise ring).
float turn(Vec2 a, Vec2 b, Vec2 c) {
    return cross(b - a, c - b);
}

// Nearly straight relative to the two edge lengths, whichever way it points (spikes included).
bool nearlyStraight(Vec2 a, Vec2 b, Vec2 c, float relative) {
    // The cross product is both lengths times the sine of the turn, so this bounds the sine
    // whatever the outline's scale. A zero-length edge gives 0 <= 0 and counts as straight.
    return std::fabs(turn(a, b, c)) <= relative * length(b - a) * length(c - b);
}

constexpr float kStraightTolerance = 1e-5f;

// Drops repeated points, and collinear points and zero-width spikes, which add no area.
std::vector<Vec2> cleanOutline(std::span<const Vec2> outline, float weld) {
    std::vector<Vec2> pts;
    pts.reserve(outline.size());
    float weld2 = weld * weld;
    // Each point is compared with the last one kept, so a run of tiny steps still adds a point
    // once it has drifted past the weld distance.
    for (Vec2 p : outline)
        if (pts.empty() || distanceSquared(p, pts.back()) > weld2) pts.push_back(p);
    while (pts.size() > 1 && distanceSquared(pts.front(), pts.back()) <= weld2) pts.pop_back();

    // Dropping a point gives its neighbours a new angle, and they may now be straight too, so
    // passes repeat until one drops nothing. Each repeat follows a removal, so the loop ends.
    bool changed = true;
    while (changed && pts.size() >= 3) {
        changed = false;
        std::vector<Vec2> kept;
        kept.reserve(pts.size());
        size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            // The last kept point, not pts[i - 1], which may just have been dropped. For the first
            // point the predecessor may still go later in this pass; the next pass then checks
            // again.
            Vec2 prev = kept.empty() ? pts[n - 1] : kept.back();
            Vec2 next = pts[(i + 1) % n];
            if (nearlyStraight(prev, pts[i], next, kStraightTolerance) ||
                distanceSquared(prev, pts[i]) <= weld2) {
                changed = true;
                continue;
            }
            kept.push_back(pts[i]);
        }
        pts = std::move(kept);
    }
    return pts;
}

// Strict: a straight corner fails just like a reflex one, so collinear points must be gone before
// the call.
bool isConvexRing(std::span<const Vec2> pts) {
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
        if (turn(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n]) <= 0) return false;
    return true;
}

// Ear clipping over a linked ring. When no ear can be found (self-crossing
// outlines) the smallest convex corner is cut anyway, so every round removes a
// vertex and the loop always ends.
std::vector<std::array<int, 3>> triangulate(const std::vector<Vec2>& pts, float weld) {
    int n = static_cast<int>(pts.size());
    std::vector<int> prev(n), next(n);
    for (int i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    // Reads the current links, so a vertex's turn changes once a neighbour is cut. The value is
    // twice the area of the corner's triangle.
    auto cornerTurn = [&](int i) { return turn(pts[prev[i]], pts[i], pts[next[i]]); };
    float weld2 = weld * weld;

    auto isEar = [&](int i) {
        if (cornerTurn(i) <= 0) return false;
        Vec2 a = pts[prev[i]], b = pts[i], c = pts[next[i]];
        Vec2 lo{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})};
        Vec2 hi{std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
        // Walks the vertices still in the ring, leaving out the triangle's own three corners. The
        // box test spares most far-off points the cross products.
        for (int j = next[next[i]]; j != prev[i]; j = next[j]) {
            Vec2 p = pts[j];
            if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y) continue;
            // A vertex touching a corner (self-touching outlines) does not block the ear.
            if (distanceSquared(p, a) <= weld2 || distanceSquared(p, b) <= weld2 ||
                distanceSquared(p, c) <= weld2)
                continue;
            // Strictly inside on all three sides blocks the ear; a point lying exactly on an edge
            // does not.
            if (cross(b - a, p - a) > 0 && cross(c - b, p - b) > 0 && cross(a - c, p - c) > 0) return false;
        }
        return true;
    };

    std::vector<std::array<int, 3>> tris;
    tris.reserve(static_cast<size_t>(n));
    // The triangle is stored before the links change. The cut vertex keeps its own links, but
    // nothing in the ring leads to it any more.
    auto cut = [&](int i, bool keepTriangle) {
        if (keepTriangle) tris.push_back({prev[i], i, next[i]});
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    };

    int remaining = n;
    int cursor = 0;
    // Vertices tried since the last cut. Once it reaches `remaining`, the whole ring has been
    // tried without finding an ear.
    int misses = 0;
    while (remaining > 3) {
        if (isEar(cursor)) {
            int after = next[cursor];
            cut(cursor, true);
            --remaining;
            cursor = after;
            misses = 0;
            continue;
        }
        cursor = next[cursor];
        if (++misses < remaining) continue;
        // Stuck: cut the convex corner of least area, or drop the flattest reflex one.
        int best = -1;
        int flattest = cursor;
        int j = cursor;
        for (int k = 0; k < remaining; ++k, j = next[j]) {
            float t = cornerTurn(j);
            if (t > 0 && (best < 0 || t < cornerTurn(best))) best = j;
            if (std::fabs(t) < std::fabs(cornerTurn(flattest))) flattest = j;
        }
        int victim = best >= 0 ? best : flattest;
        cursor = next[victim];
        // Only a convex corner leaves a triangle behind; a reflex or flat one is unlinked without
        // output, since its triangle would be wound the wrong way.
        cut(victim, best >= 0);
        --remaining;
        misses = 0;
    }
    // Three vertices are left and form the last triangle, unless they are flat or clockwise. A
    // plain square gives one cut plus this one, two triangles.
    if (cornerTurn(cursor) > 0) tris.push_back({prev[cursor], cursor, next[cursor]});
    return tris;
}

// Removes shared edges between neighbouring pieces while the union stays convex
// and within the vertex limit (greedy Hertel-Mehlhorn).
std::vector<std::vector<int>> mergeTriangles(const std::vector<Vec2>& pts,
                                             const std::vector<std::array<int, 3>>& tris) {
    std::vector<std::vector<int>> polys;
    polys.reserve(tris.size());
    for (auto& t : tris) polys.push_back({t[0], t[1], t[2]});
    std::vector<bool> alive(polys.size(), true);

    // Packs a directed edge into one number, so 1 -> 2 and 2 -> 1 get different keys. The 32-bit
    // casts keep the halves apart.
    auto key = [](int a, int b) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
    };
    // Maps each directed edge to the piece that has it. Neighbours run along a shared edge in
    // opposite directions, so the piece across a -> b is found under b -> a.
    std::unordered_map<uint64_t, int> owner;
    owner.reserve(polys.size() * 3);
    for (size_t p = 0; p < polys.size(); ++p)
        for (int k = 0; k < 3; ++k) owner[key(polys[p][k], polys[p][(k + 1) % 3])] = static_cast<int>(p);

    // Lets a corner bend back very slightly, within the straightness tolerance; tidyConvexPiece
    // later removes such nearly straight points.
    auto convexAt = [&](int a, int b, int c) {
        Vec2 pa = pts[a], pb = pts[b], pc = pts[c];
        return turn(pa, pb, pc) >= -kStraightTolerance * length(pb - pa) * length(pc - pb);
    };

    for (size_t p = 0; p < polys.size(); ++p) {
        if (!alive[p]) continue;
        bool grew = true;
        while (grew) {
            grew = false;
            // A copy, because polys[p] is replaced on a merge. The scan then starts over, as the
            // grown piece has new edges.
            const std::vector<int> poly = polys[p];
            size_t m = poly.size();
            for (size_t k = 0; k < m && !grew; ++k) {
                int a = poly[k], b = poly[(k + 1) % m];
                auto it = owner.find(key(b, a));
                if (it == owner.end()) continue;
                int q = it->second;
                if (q == static_cast<int>(p) || !alive[static_cast<size_t>(q)]) continue;
                const std::vector<int>& other = polys[static_cast<size_t>(q)];
                // The two ends of the shared edge are counted once: 3 + 3 - 2 = 4 for two
                // triangles, while 5 and 6 vertices would make 9 and are refused.
                if (m + other.size() - 2 > static_cast<size_t>(kMaxConvexPieceVertices)) continue;

                // This piece from b round to a, then the other's vertices strictly between a and b.
                std::vector<int> merged;
                merged.reserve(m + other.size() - 2);
                // With {0,1,2} and {0,2,3} sharing 2 -> 0, a is 2 and b is 0: this adds 0, 1, 2
                // and the next loop adds 3, giving {0,1,2,3}.
                for (size_t s = 0; s < m; ++s) merged.push_back(poly[(k + 1 + s) % m]);
                size_t oa = static_cast<size_t>(std::find(other.begin(), other.end(), a) - other.begin());
                for (size_t s = 1; s + 1 < other.size(); ++s)
                    merged.push_back(other[(oa + s) % other.size()]);

                size_t mm = merged.size();
                size_t ia = m - 1;  // position of a in merged
                // Only the corners at a and b change in a merge, so the others need no test. b is
                // at position 0, so its predecessor is the last entry.
                if (!convexAt(merged[ia - 1], a, merged[(ia + 1) % mm]) ||
                    !convexAt(merged[mm - 1], b, merged[1]))
                    continue;

                // The shared edge is now inside the piece, so both directions go. The other
                // piece's remaining edges then pass to p, or later lookups would find a dead
                // piece.
                owner.erase(key(a, b));
                owner.erase(key(b, a));
                for (size_t s = 0; s < other.size(); ++s) {
                    auto e = owner.find(key(other[s], other[(s + 1) % other.size()]));
                    if (e != owner.end()) e->second = static_cast<int>(p);
                }
                polys[p] = std::move(merged);
                alive[static_cast<size_t>(q)] = false;
                grew = true;
            }
        }
    }
    std::vector<std::vector<int>> out;
    for (size_t p = 0; p < polys.size(); ++p)
        if (alive[p]) out.push_back(std::move(polys[p]));
    return out;
}

}  // namespace

float signedArea2(std::span<const Vec2> points) {
    float sum = 0;
    size_t n = points.size();
    // Sums the cross product of each edge's ends. The unit square from the origin gives 0 + 1 + 1
    // + 0 = 2, and -2 when walked clockwise.
    for (size_t i = 0; i < n; ++i) sum += cross(points[i], points[(i + 1) % n]);
    return sum;
}

// Works on a copy, so `piece` is unchanged when the result is false. Welding compares with every
// kept point, not just the previous one, and the first of a close group stays.
bool tidyConvexPiece(std::vector<Vec2>& piece, float weldDistance, float minArea) {
    std::vector<Vec2> pts;
    pts.reserve(piece.size());
    float weld2 = weldDistance * weldDistance;
    for (Vec2 p : piece)
        if (std::none_of(pts.begin(), pts.end(), [&](Vec2 q) { return distanceSquared(p, q) < weld2; }))
            pts.push_back(p);
    if (pts.size() < 3) return false;
    if (signedArea2(pts) < 0) std::reverse(pts.begin(), pts.end());
    // An erase changes the angles on both sides, so the scan goes back to the first point. It
    // stops when fewer than three remain.
    for (size_t i = 0; pts.size() >= 3 && i < pts.size();) {
        size_t n = pts.size();
        if (nearlyStraight(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n], kStraightTolerance))
            pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i)), i = 0;
        else
            ++i;
    }
    if (pts.size() < 3 || pts.size() > static_cast<size_t>(kMaxConvexPieceVertices) || !isConvexRing(pts))
        return false;
    if (signedArea2(pts) * 0.5f < minArea) return false;
    piece = std::move(pts);
    return true;
}

std::vector<ConvexPiece> decomposePolygon(std::span<const Vec2> input) {
    std::vector<Vec2> outline;
    outline.reserve(input.size());
    // A single NaN or infinity would spoil the bounds and every tolerance derived from them.
    for (Vec2 p : input)
        if (std::isfinite(p.x) && std::isfinite(p.y)) outline.push_back(p);
    if (outline.size() < 3) return {};
    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 p : outline) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    if (!(extent > 0)) return {};
    // Tolerances follow the outline's size; the physics layer checks again in metres.
    float weld = extent * 1e-6f;
    // For an outline 10 units across, the weld distance is 1e-5 and the least area 1e-10.
    float minArea = weld * weld;

    std::vector<Vec2> pts = cleanOutline(outline, weld);
    if (pts.size() < 3) return {};
    if (signedArea2(pts) < 0) std::reverse(pts.begin(), pts.end());

    std::vector<ConvexPiece> pieces;
    // An outline that is already convex and small enough needs no clipping and becomes the only
    // piece.
    if (pts.size() <= static_cast<size_t>(kMaxConvexPieceVertices) && isConvexRing(pts)) {
        if (tidyConvexPiece(pts, weld, minArea)) pieces.push_back(std::move(pts));
        return pieces;
    }
    for (auto& poly : mergeTriangles(pts, triangulate(pts, weld))) {
        ConvexPiece piece;
        piece.reserve(poly.size());
        for (int i : poly) piece.push_back(pts[static_cast<size_t>(i)]);
        if (tidyConvexPiece(piece, weld, minArea)) pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace ink
