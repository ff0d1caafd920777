/*
 * Runs decomposePolygon on drawable outlines and on degenerate ones, then checks tidyConvexPiece
 * on its own. The helpers build stroke-like outlines and judge results with point tests written
 * separately from the decomposition. Regular outlines must give pieces that match them in area and
 * in coverage. Self-crossing or collapsed outlines are held only to the shape rules in
 * expectUsablePieces and to whether pieces exist.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/polygon_decomposition.h"

namespace ink {
namespace {

// Even-odd test: a ray runs from p towards +x, and each edge it crosses flips the answer. The
// half-open y comparison skips horizontal edges, so the division never sees zero, and it counts a
// shared corner once. For the unit square and p (0.5, 0.5), only the edge at x = 1 flips it,
// giving inside.
bool insideOutline(const std::vector<Vec2>& poly, Vec2 p) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Holds only for counter-clockwise pieces, where an inner point lies left of every edge. The small
// negative tolerance lets a point on an edge shared by two pieces count as inside both.
bool insidePiece(const ConvexPiece& piece, Vec2 p) {
    for (size_t i = 0; i < piece.size(); ++i)
        if (cross(piece[(i + 1) % piece.size()] - piece[i], p - piece[i]) < -1e-6f) return false;
    return true;
}

// An empty list passes, so callers check separately whether pieces were expected. A failed ASSERT
// here leaves only this helper, and the caller carries on.
void expectUsablePieces(const std::vector<ConvexPiece>& pieces) {
    for (const auto& piece : pieces) {
        ASSERT_GE(piece.size(), 3u);
        ASSERT_LE(piece.size(), static_cast<size_t>(kMaxConvexPieceVertices));
        EXPECT_GT(signedArea2(piece), 0);
        for (size_t i = 0; i < piece.size(); ++i) {
            Vec2 a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
            // Strictly greater than zero, so a leftover collinear point fails just as a concave
            // corner does.
            EXPECT_GT(cross(b - a, c - b), 0) << "reflex or flat corner";
        }
    }
}

// The outline a drawn stroke gets: the centre line offset by half the width on both sides.
std::vector<Vec2> strokeOutline(const std::vector<Vec2>& line, float width) {
    std::vector<Vec2> left, right;
    for (size_t i = 0; i < line.size(); ++i) {
        // The last point has no following segment and reuses the previous one, so the line needs
        // at least two points. Corners are offset by the outgoing segment alone, without a mitre,
        // so the width varies at sharp bends.
        Vec2 dir = i + 1 < line.size() ? line[i + 1] - line[i] : line[i] - line[i - 1];
        Vec2 o = normalized(perpendicular(dir)) * (width * 0.5f);
        left.push_back(line[i] + o);
        right.push_back(line[i] - o);
    }
    // One side backwards and then the other forwards makes a single closed ring; both in the same
    // direction would cross over.
    std::vector<Vec2> out(right.rbegin(), right.rend());
    out.insert(out.end(), left.begin(), left.end());
    return out;
}

// An amplitude of 0 gives a straight line full of collinear points, which the long straight stroke
// relies on.
std::vector<Vec2> zigzag(int points, float step, float amplitude) {
    std::vector<Vec2> line;
    for (int i = 0; i < points; ++i) line.push_back({step * static_cast<float>(i), (i % 2) ? amplitude : 0});
    return line;
}

std::vector<Vec2> spiral(int points) {
    std::vector<Vec2> line;
    for (int i = 0; i < points; ++i) {
        // With 120 points t ends at 17.85, nearly three turns, while the radius grows from 0.5 to
        // about 1.04.
        float t = 0.15f * static_cast<float>(i);
        line.push_back({std::cos(t) * (0.5f + 0.03f * t), std::sin(t) * (0.5f + 0.03f * t)});
    }
    return line;
}

TEST(PolygonDecomposition, SimpleOutlinesAreCoveredExactlyByConvexPieces) {
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
    };
    std::vector<Case> cases{
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"clockwise L", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}},
        {"repeated and collinear points", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"comb",
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}, {3, 1}, {4, 1}, {4, 0}, {5, 0}, {5, 2}, {0, 2}}},
        {"star", {}},
        {"thin zigzag stroke", strokeOutline(zigzag(40, 0.3f, 0.25f), 0.05f)},
        {"long straight stroke", strokeOutline(zigzag(200, 0.05f, 0), 0.1f)},
    };
    for (int i = 0; i < 14; ++i) {
        // Fills the star row, which is found by its index 4, so rows added before it would shift
        // the target. Radii alternate between 1 and 0.4 every seventh of pi, giving seven tips.
        float r = (i % 2) ? 0.4f : 1.0f, t = static_cast<float>(i) * 3.14159265f / 7.0f;
        cases[4].outline.push_back({r * std::cos(t), r * std::sin(t)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pieces = decomposePolygon(c.outline);
        ASSERT_FALSE(pieces.empty());
        expectUsablePieces(pieces);
        float area = 0;
        for (auto& p : pieces) area += signedArea2(p);
        // Coverage alone would not notice overlapping pieces, but their summed area would be too
        // large. The outline's own value is negative when it runs clockwise, as the L does, hence
        // the absolute value.
        EXPECT_NEAR(area, std::fabs(signedArea2(c.outline)), 1e-3f * std::fabs(signedArea2(c.outline)));
        // Sample the box around the outline: inside the outline means inside a piece.
        Vec2 lo = c.outline[0], hi = c.outline[0];
        for (Vec2 p : c.outline)
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        int misses = 0;
        for (int sx = 0; sx < 40; ++sx)
            for (int sy = 0; sy < 40; ++sy) {
                // The uneven offsets 0.37 and 0.61 keep samples off the straight edges of the
                // square, L and comb, where the two inside tests could disagree.
                Vec2 p{lo.x + (hi.x - lo.x) * (sx + 0.37f) / 40, lo.y + (hi.y - lo.y) * (sy + 0.61f) / 40};
                bool covered = std::any_of(pieces.begin(), pieces.end(),
                                           [&](auto& piece) { return insidePiece(piece, p); });
                // Counts both gaps inside the outline and pieces that spill outside it.
                if (covered != insideOutline(c.outline, p)) ++misses;
            }
        EXPECT_EQ(misses, 0);
    }
}

TEST(PolygonDecomposition, OddStrokeOutlinesGiveUsablePiecesOrNone) {
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
        bool expectPieces;
    };
    std::vector<Case> cases{
        {"bow tie (self-crossing)", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, true},
        {"self-touching at a vertex", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, true},
        {"stroke that loops over itself", strokeOutline(spiral(120), 0.08f), true},
        {"sharp hairpin stroke", strokeOutline({{0, 0}, {2, 0}, {0, 0.02f}, {2, 0.04f}}, 0.1f), true},
        {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {0.5f, 0}}, false},
        {"two points", {{0, 0}, {1, 1}}, false},
        {"one point repeated", {{1, 1}, {1, 1}, {1, 1}}, false},
        {"not a number", {{0, 0}, {NAN, 0}, {1, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pieces = decomposePolygon(c.outline);
        EXPECT_EQ(!pieces.empty(), c.expectPieces);
        // Areas are not compared here, because signed area means little once an outline crosses
        // itself: the bow tie's two lobes cancel to 0.
        expectUsablePieces(pieces);
    }
}

TEST(PolygonDecomposition, TidyingWeldsNearPointsAndRejectsBadPieces) {
    struct Case {
        const char* name;
        std::vector<Vec2> piece;
        bool usable;
        size_t points;
    };
    for (const Case& c : std::vector<Case>{
             {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, true, 3},
             {"near duplicate corner", {{0, 0}, {1, 0}, {1.0001f, 0.0001f}, {1, 1}}, true, 3},
             {"point on an edge", {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, true, 3},
             {"concave", {{0, 0}, {2, 0}, {1, 0.5f}, {1, 2}}, false, 0},
             {"sliver", {{0, 0}, {1, 0}, {0.5f, 1e-6f}}, false, 0},
             {"nine corners", {}, false, 0},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> piece = c.piece;
        // An empty piece marks the nine-corner row. The points sit about 40 degrees apart on a
        // circle, so the shape is convex and only its corner count can rule it out.
        if (piece.empty())
            for (int i = 0; i < 9; ++i) piece.push_back({std::cos(i * 0.698f), std::sin(i * 0.698f)});
        EXPECT_EQ(tidyConvexPiece(piece, 0.001f, 1e-5f), c.usable);
        if (c.usable) {
            EXPECT_EQ(piece.size(), c.points);
            EXPECT_GT(signedArea2(piece), 0);
        }
    }
}

}  // namespace
}  // namespace ink
