/*
 * Checks the geometry an image draws: how a fill cuts a mesh down to the filled share, what the
 * vertices made by a cut contain, and when a plain shape's mesh is reused between draws. The
 * helpers reduce indexed and unindexed meshes to one list of triangles, so area and coverage are
 * measured alike for both. Cut meshes are judged by area and sample points rather than by vertex
 * lists, which leaves the way they are triangulated free; reuse is judged by the mesh's identity
 * value.
 */
#include <gtest/gtest.h>

#include "platform/render/smooth_mesh.h"
#include "platform/ui/image.h"

namespace ink {
namespace {

// Every three make a triangle, through the indices when the mesh has them.
std::vector<DrawVertex> corners(const SmoothMesh& mesh) {
    if (mesh.indices.empty()) return mesh.vertices;
    std::vector<DrawVertex> out;
    for (int i : mesh.indices) out.push_back(mesh.vertices[static_cast<size_t>(i)]);
    return out;
}

// Sums the triangles' absolute areas, so winding does not matter. Overlapping triangles would
// count twice, which means that a cut producing overlaps fails the share check.
float area(const SmoothMesh& mesh) {
    const auto tris = corners(mesh);
    float a = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        a += std::fabs(
                 cross(tris[i + 1].position - tris[i].position, tris[i + 2].position - tris[i].position)) /
             2;
    return a;
}

bool covers(const SmoothMesh& mesh, Vec2 p) {
    const auto tris = corners(mesh);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vec2 a = tris[i].position, b = tris[i + 1].position, c = tris[i + 2].position;
        float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
        // The point is outside a triangle only when the three cross products have mixed signs.
        // This works for either winding, and a point on an edge counts as covered.
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

TEST(ImageFillTest, FillKeepsExactlyTheFilledShareOfTheArt) {
    // A 200 x 100 picture split into uneven triangles, as tessellated art is.
    const UiRect bounds{{-100, -50}, {100, 50}};
    SmoothMesh art;
    // Four triangles fan out from an off-centre point to the corners, so a cut crosses them
    // unevenly and a triangle count could not pass for the share.
    Vec2 corners[] = {{-100, -50}, {100, -50}, {100, 50}, {-100, 50}};
    Vec2 inner{30, -10};
    for (int i = 0; i < 4; ++i)
        art.vertices.insert(art.vertices.end(), {{inner, {1, 0, 0, 1}, {}},
                                                 {corners[i], {0, 0, 1, 1}, {}},
                                                 {corners[(i + 1) % 4], {0, 0, 1, 1}, {}}});
    art.fringe.assign(art.vertices.size(), {});

    using M = FillMethod;
    struct Case {
        const char* what;
        // Holds the method, the side the fill starts from, the amount and, for radial fills,
        // whether it runs clockwise. Side 0 is left or bottom and 1 is right or top for the
        // straight fills; for the radial one 0 is bottom, 1 right and 2 top.
        FillSpec fill;
        float share;                // of the full area
        std::vector<Vec2> in, out;  // in the unit square of the bounds
    };
    // Radial angles are taken in the unit square, not in the 200 x 100 picture. An eighth from the
    // top ends at the square's corner and covers 0.5 x 0.5 / 2 = 0.125 of it; a true 45 degrees in
    // the wide picture would cover only 1250 of 20000, or 0.0625. The 0.625 case sweeps more than
    // half a turn, so its wedge is not convex and cannot be cut as the overlap of two half planes.
    const Case cases[] = {
        {"empty", {M::Horizontal, 0, 0}, 0, {}, {{0.5f, 0.5f}}},
        {"full", {M::Radial360, 2, 1}, 1, {{0.01f, 0.01f}, {0.99f, 0.99f}}, {}},
        {"from the left", {M::Horizontal, 0, 0.3f}, 0.3f, {{0.29f, 0.5f}}, {{0.31f, 0.5f}}},
        {"from the right", {M::Horizontal, 1, 0.3f}, 0.3f, {{0.71f, 0.5f}}, {{0.69f, 0.5f}}},
        {"from the bottom", {M::Vertical, 0, 0.75f}, 0.75f, {{0.5f, 0.74f}}, {{0.5f, 0.76f}}},
        {"from the top", {M::Vertical, 1, 0.75f}, 0.75f, {{0.5f, 0.26f}}, {{0.5f, 0.24f}}},
        {"radial quarter from the top, clockwise",
         {M::Radial360, 2, 0.25f, true},
         0.25f,
         {{0.75f, 0.75f}},
         {{0.25f, 0.75f}, {0.75f, 0.25f}}},
        {"radial quarter from the top, counter-clockwise",
         {M::Radial360, 2, 0.25f, false},
         0.25f,
         {{0.25f, 0.75f}},
         {{0.75f, 0.75f}}},
        {"radial eighth from the top",
         {M::Radial360, 2, 0.125f, true},
         0.125f,
         {{0.6f, 0.9f}},
         {{0.9f, 0.6f}}},
        {"radial three quarters from the bottom",
         {M::Radial360, 0, 0.75f, true},
         0.75f,
         {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}},
         {{0.75f, 0.25f}}},
        {"radial over half from the right",
         {M::Radial360, 1, 0.625f, true},
         0.625f,
         {{0.9f, 0.4f}, {0.1f, 0.7f}},
         {{0.9f, 0.6f}, {0.6f, 0.9f}}},
        {"amount above one", {M::Horizontal, 0, 1.5f}, 1, {{0.99f, 0.5f}}, {}},
    };
    const float full = area(art);
    // Art meshes share their vertices through indices; they are cut the same.
    SmoothMesh welded = art;
    weld(welded);
    // Without indices the welded mesh would take the same path as the plain one and the comparison
    // below would prove nothing.
    ASSERT_FALSE(welded.indices.empty());
    for (const Case& c : cases) {
        auto kept = clipToFill(art, bounds, c.fill);
        EXPECT_NEAR(area(kept), c.share * full, 0.5f) << c.what;
        EXPECT_NEAR(area(clipToFill(welded, bounds, c.fill)), area(kept), 1e-3f) << c.what << ", welded";
        // Maps the unit square to the bounds: (0.29, 0.5) becomes (-42, 0), just inside a left
        // fill of 0.3, whose cut is at -100 + 60 = -40.
        auto at = [&](Vec2 u) { return Vec2{bounds.min.x + u.x * 200, bounds.min.y + u.y * 100}; };
        for (Vec2 u : c.in)
            EXPECT_TRUE(covers(kept, at(u))) << c.what << " should show " << u.x << "," << u.y;
        for (Vec2 u : c.out)
            EXPECT_FALSE(covers(kept, at(u))) << c.what << " should hide " << u.x << "," << u.y;
    }
}

TEST(ImageFillTest, CutEdgesInterpolateColoursAndSoftEdges) {
    // One edge from red to blue whose far end is on the soft rim, cut halfway.
    SmoothMesh tri;
    tri.vertices = {{{0, 0}, {1, 0, 0, 1}, {}}, {{10, 0}, {0, 0, 1, 1}, {}}, {{0, 10}, {1, 0, 0, 1}, {}}};
    tri.fringe = {{}, {2, 0}, {}};
    // The cut is at x = 5, halfway along the bottom edge, so the new vertex there should be half
    // red and half blue, with a fringe halfway between 0 and 2, which is 1.
    auto kept = clipToFill(tri, {{0, 0}, {10, 10}}, {FillMethod::Horizontal, 0, 0.5f});
    ASSERT_EQ(kept.fringe.size(), kept.vertices.size());
    // Guards against a pass in which no vertex lies on the cut and the checks in the loop never
    // run.
    bool found = false;
    for (size_t i = 0; i < kept.vertices.size(); ++i) {
        const DrawVertex& v = kept.vertices[i];
        if (std::fabs(v.position.x - 5) > 1e-4f || std::fabs(v.position.y) > 1e-4f) continue;
        found = true;
        EXPECT_NEAR(v.color.r, 0.5f, 1e-4f);
        EXPECT_NEAR(v.color.b, 0.5f, 1e-4f);
        EXPECT_NEAR(kept.fringe[i].x, 1, 1e-4f);
    }
    EXPECT_TRUE(found);
}

// A plain shape is kept while the scale leaves its corner points as they are (a
// pulsing disc); whatever the scale did before, it is the shape a new image makes.
TEST(ImagePlainShapeTest, KeptShapeIsTheOneTheScaleCallsFor) {
    // The mesh is used after the local list is gone, so the pointer has to refer to a mesh the
    // image holds, and the image must outlive it.
    auto drawn = [](Image& image, float pixelsPerUnit) {
        UiDrawContext ctx;
        ctx.rect = {{-64, -64}, {64, 64}};
        ctx.pixelsPerUnit = pixelsPerUnit;
        DrawList list;
        list.deferKeptMeshes(true);
        image.drawUi(list, ctx);
        EXPECT_EQ(list.items().size(), 1u);
        return list.items().empty() ? nullptr : list.items().front().placed.mesh;
    };
    // Positions are compared exactly, because a kept mesh must be the very shape a new image would
    // build, not just one close to it.
    auto sameVertices = [](const SmoothMesh& a, const SmoothMesh& b) {
        if (a.vertices.size() != b.vertices.size() || a.indices != b.indices) return false;
        for (size_t i = 0; i < a.vertices.size(); ++i)
            if (a.vertices[i].position != b.vertices[i].position) return false;
        return true;
    };
    Image pulsing;
    // A radius of 64 on a 128 x 128 rectangle turns the whole outline into corners, so it is a
    // disc.
    pulsing.cornerRadius = 64;
    std::uint64_t lastIdentity = 0;
    size_t lastCount = 0;
    struct Step {
        float pixelsPerUnit;
        bool kept;  // the corners have as many points as at the step before
    };
    // Each step is compared only with the one before it. The second 0.5 expects a new mesh
    // although that scale was drawn earlier, since 0.3 came in between.
    for (Step step : {Step{0.5f, false}, Step{0.52f, true}, Step{0.6f, false}, Step{0.3f, false},
                      Step{0.5f, false}, Step{0.51f, true}}) {
        SCOPED_TRACE(step.pixelsPerUnit);
        const SmoothMesh* mesh = drawn(pulsing, step.pixelsPerUnit);
        Image fresh;
        fresh.cornerRadius = 64;
        const SmoothMesh* expected = drawn(fresh, step.pixelsPerUnit);
        ASSERT_TRUE(mesh && expected);
        EXPECT_TRUE(sameVertices(*mesh, *expected));
        EXPECT_EQ(mesh->identity.value == lastIdentity, step.kept);
        if (step.kept) {
            EXPECT_EQ(mesh->vertices.size(), lastCount);
        }
        // The values are copied rather than the pointer kept, as the next draw may rebuild the
        // mesh.
        lastIdentity = mesh->identity.value;
        lastCount = mesh->vertices.size();
    }
}

}  // namespace
}  // namespace ink
