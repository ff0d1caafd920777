/*
 * Strokes polylines into triangle meshes and checks the geometry itself, without drawing a pixel.
 * The distance and triangle helpers feed expectCleanStroke, which takes a mesh and the centre line
 * it came from and tests for spikes and holes. The stroke tests call strokePolyline directly with
 * hard shapes, while the last test goes through a LineRenderer in an Engine scene and reads its
 * mesh again after each change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/render/line_renderer.h"

namespace ink {
namespace {

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len2 = dot(ab, ab);
    // A repeated point makes a segment of zero length; t is then 0 and the distance is to a, with
    // no division by zero. Past an end the clamp holds: for p (2, 0) and the segment (0, 0) to (1,
    // 0), t is 2, clamped to 1, and the distance is 1.
    float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
    return distance(p, a + ab * t);
}

float distanceToLine(Vec2 p, const std::vector<Vec2>& line) {
    // The line must hold at least one point. With exactly one, the loop does not run and this
    // distance is the answer.
    float best = distance(p, line.front());
    for (size_t i = 1; i < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i - 1], line[i]));
    return best;
}

bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Each cross product tells which side of an edge p is on. Accepting all signs alike, either
    // way, makes the winding irrelevant, and eps lets a point on an edge shared by two triangles
    // count as inside.
    float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    const float eps = 1e-6f;
    return (d1 >= -eps && d2 >= -eps && d3 >= -eps) || (d1 <= eps && d2 <= eps && d3 <= eps);
}

// Finite, never further from the line than half its width (no spikes), and
// every point of the centre line inside a solid triangle (no holes).
void expectCleanStroke(const SmoothMesh& mesh, const std::vector<Vec2>& line, float halfWidth,
                       const char* what) {
    // The two arrays run in parallel and are read with one index below, so their sizes must agree
    // first. A failed ASSERT leaves this helper alone; the caller goes on with its next case.
    ASSERT_EQ(mesh.vertices.size(), mesh.fringe.size()) << what;
    ASSERT_FALSE(mesh.vertices.empty()) << what;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        Vec2 p = mesh.vertices[i].position, f = mesh.fringe[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(f.x) && std::isfinite(f.y))
            << what;
        ASSERT_LE(distanceToLine(p, line), halfWidth + 1e-4f) << what << ": vertex " << i << " sticks out";
        ASSERT_LE(length(f), 1.0001f) << what;
    }
    // Parameter 1 is left out because the end of a segment is the start of the next, sampled there
    // at 0.
    for (size_t s = 1; s < line.size(); ++s)
        for (float t : {0.0f, 0.3f, 0.5f, 0.9f}) {
            Vec2 p = lerp(line[s - 1], line[s], t);
            bool covered = false;
            for (size_t i = 0; i + 2 < mesh.vertices.size() && !covered; i += 3) {
                // A triangle with a see-through corner belongs to the soft edge, so it does not
                // count as cover.
                if (mesh.vertices[i].color.a < 1 || mesh.vertices[i + 1].color.a < 1 ||
                    mesh.vertices[i + 2].color.a < 1)
                    continue;
                covered = inTriangle(p, mesh.vertices[i].position, mesh.vertices[i + 1].position,
                                     mesh.vertices[i + 2].position);
            }
            ASSERT_TRUE(covered) << what << ": centre point " << p.x << ", " << p.y << " not covered";
        }
}

TEST(StrokeTest, SharpCornersAndRepeatedPointsGiveFiniteGeometryThatCoversTheLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec2> longZigzag;
    for (int i = 0; i < 1200; ++i) {
        longZigzag.push_back({i * 0.01f, (i % 2) * 0.3f});
        if (i % 7 == 0) longZigzag.push_back(longZigzag.back());  // the finger rests now and then
    }
    struct Case {
        const char* what;
        std::vector<Vec2> points;
    };
    const Case cases[] = {
        {"hairpin", {{0, 0}, {1, 0}, {0, 0}}},
        {"needle-sharp zigzag", {{0, 0}, {1, 0.02f}, {0, 0.04f}, {1, 0.06f}}},
        {"right angle", {{0, 0}, {1, 0}, {1, 1}}},
        {"repeated points", {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 0}, {2, 0}}},
        {"a point that is not a number", {{0, 0}, {1, 0}, {nan, 2}, {1, 1}}},
        {"1,200 points", longZigzag},
    };
    for (const Case& c : cases) {
        std::vector<StrokePoint> points;
        std::vector<Vec2> finite;
        for (Vec2 p : c.points) {
            points.push_back({p, 0.2f, {0, 0, 0, 1}});
            // The expected line leaves out the bad point, so the stroke has to run straight from
            // (1, 0) to (1, 1). Testing x is enough, as the one NaN in the cases is an x.
            if (std::isfinite(p.x)) finite.push_back(p);
        }
        SmoothMesh mesh;
        strokePolyline(mesh, points, {});
        expectCleanStroke(mesh, finite, 0.1f, c.what);
    }
}

TEST(StrokeTest, FewerThanTwoDistinctPointsDrawNothing) {
    SmoothMesh mesh;
    const StrokePoint same[] = {{{1, 1}, 0.2f, {}}, {{1, 1}, 0.2f, {}}, {{1, 1}, 0.2f, {}}};
    strokePolyline(mesh, same, {});
    // Both calls append to the same mesh, so one check at the end covers repeated points and a
    // single point.
    strokePolyline(mesh, std::span(same, 1), {});
    EXPECT_TRUE(mesh.vertices.empty());
}

TEST(LineRendererTest, MeshFollowsPointsWidthsAndColoursAsTheyChange) {
    Engine engine;
    auto* line = engine.scene().createObject("Line")->addComponent<LineRenderer>();
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    line->setPositions(points);
    line->startWidth = line->endWidth = 0.2f;
    // Fetches the mesh anew at each call, so a change made just before is seen. For the flat line
    // this is half the width, 0.1.
    auto widest = [&] {
        float y = 0;
        for (auto& v : line->mesh().vertices) y = std::max(y, v.position.y);
        return y;
    };
    EXPECT_NEAR(widest(), 0.1f, 1e-5f);

    line->setPosition(2, {2, 1, 0});
    // The last segment rises at 45 degrees, so a flat end would reach about 1.07; 1.1 is the
    // point's height plus the full half width, as a round end gives.
    EXPECT_NEAR(widest(), 1.1f, 1e-5f) << "a moved point rebuilds the line";
    line->endWidth = 0.6f;
    EXPECT_NEAR(widest(), 1.3f, 1e-5f) << "a new width rebuilds it too";
    line->endColor = {1, 0, 0, 1};
    const auto& vs = line->mesh().vertices;
    EXPECT_TRUE(std::any_of(vs.begin(), vs.end(), [](const DrawVertex& v) { return v.color.r > 0.9f; }))
        << "and so does a new colour";

    line->setPositionCount(5);
    EXPECT_EQ(line->getPosition(1), (Vec3{1, 0, 0})) << "growing keeps the points there are";
    EXPECT_EQ(line->getPosition(4), Vec3{});
    line->setPosition(9, {5, 5, 5});  // out of range: ignored
    EXPECT_EQ(line->positionCount(), 5);
}

}  // namespace
}  // namespace ink
