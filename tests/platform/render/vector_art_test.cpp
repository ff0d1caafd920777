/*
 * Exercises vector art from JSON text to drawn vertices. buildVectorArt either returns an art
 * object or returns null and fills a list of errors; meshFor then tessellates the art for a number
 * of pixels per unit and keeps the mesh for later calls. Further tests weld a hand-built mesh into
 * an indexed one, draw both forms, and render sprites that refer to art by name. Tests that load
 * art by name create an Engine first, while those that start from inline JSON or a hand-built mesh
 * do without one.
 */
#include <gtest/gtest.h>

#include "build_paths.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/platform_components.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/vector_art.h"

namespace ink {
namespace {

// Each row is well-formed JSON, so parsing succeeds and the rejection has to come from
// buildVectorArt. A new validation rule can be covered by adding a row.
TEST(VectorArtTest, BrokenArtNamesTheFileAndTheJsonPathOfEachProblem) {
    struct Case {
        const char* json;
        // A substring of one reported error, not the whole message, so most rows leave out the
        // file name and give only the JSON path and the reason.
        const char* expected;
    };
    const Case cases[] = {
        {R"([])", "bad.json: expected an object with \"shapes\""},
        {R"({"shape": []})", "bad.json: shape: unknown key"},
        {R"({"shapes": [{"type": "blob"}]})", "shapes[0].type: unknown shape type \"blob\""},
        {R"({"shapes": [{"radius": 1}]})", "shapes[0].type: missing the shape type"},
        {R"({"shapes": [{"type": "circle"}]})", "shapes[0].radius: missing"},
        {R"({"shapes": [{"type": "circle", "radius": -1}]})", "shapes[0].radius: must be at least 0"},
        {R"({"shapes": [{"type": "circle", "raduis": 1, "radius": 1}]})",
         "shapes[0].raduis: unknown key for a circle"},
        {R"({"shapes": [{"type": "circle", "radius": 1}, {"type": "polygon", "points": [[0, 0], [1, 1]]}]})",
         "shapes[1].points: needs at least 3 points, found 2"},
        {R"({"shapes": [{"type": "rect", "size": [1, 1], "fill": "#12345"}]})",
         "shapes[0].fill: expected a colour"},
        {R"({"shapes": [{"type": "rect", "size": [1, "a"]}]})", "shapes[0].size[1]: expected a number"},
        {R"({"shapes": [{"type": "circle", "radius": 1, "fill": {"gradient": "linear", "from": [0, 0], "to": [1, 0],
            "stops": [[0.5, "#ffffff"], [0.2, "#000000"]]}}]})",
         "shapes[0].fill.stops[1]: stops must be in increasing order"},
        {R"({"shapes": [{"type": "circle", "radius": 1, "fill": {"gradient": "conic"}}]})",
         "shapes[0].fill.gradient: unknown gradient \"conic\""},
        {R"({"shapes": [{"type": "ellipse", "radii": [1, 1], "outline": {"width": 0.1}}]})",
         "shapes[0].outline.color: missing"},
        {R"({"shapes": [{"type": "stroke", "points": [[0, 0], [1, 1]], "width": 0.1}]})",
         "shapes[0].fill: a stroke needs a fill"},
    };
    // Any error in the list may match, because one broken document can produce several and their
    // order is not part of the contract.
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        auto art = buildVectorArt(Json::parse(c.json), "bad.json", errors);
        EXPECT_EQ(art, nullptr) << c.json;
        // Stops the test here if nothing was reported, since the failure message below calls
        // errors.front(), which is undefined on an empty vector.
        ASSERT_FALSE(errors.empty()) << c.json;
        bool found = false;
        for (auto& e : errors) found = found || e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "wanted \"" << c.expected << "\" in \"" << errors.front() << "\"";
    }
}

TEST(VectorArtTest, ShapesTessellateWithinTheirBoundsAndGradientsReachTheirStops) {
    // The polygon is concave: its fourth point, (0.5, 0.2), cuts a notch into the top edge, so a
    // plain fan from an arbitrary corner would not do.
    const char* json = R"({"scale": 2, "shapes": [
        {"type": "rect", "size": [1, 0.5], "fill": {"gradient": "linear", "from": [-0.5, 0], "to": [0.5, 0],
         "stops": [[0, "#ff0000"], [1, "#0000ff"]]}},
        {"type": "polygon", "points": [[0, 0], [1, 0], [1, 1], [0.5, 0.2], [0, 1]], "fill": "#00ff00",
         "outline": {"width": 0.1, "color": "#000000"}}]})";
    std::vector<std::string> errors;
    auto art = buildVectorArt(Json::parse(json), "good.json", errors);
    ASSERT_NE(art, nullptr) << (errors.empty() ? "" : errors.front());
    const SmoothMesh& mesh = art->meshFor(100);
    EXPECT_EQ(mesh.vertices.size() % 3, 0u);
    // Scaled by 2: the rectangle spans -1..1; the outline adds half its width round the polygon.
    EXPECT_NEAR(art->min.x, -1, 1e-4f);
    // The polygon reaches 1 * 2 = 2, and its outline is 0.1 * 2 = 0.2 wide, of which half, 0.1,
    // lies outside, giving 2.1. This also shows that scale applies to outline widths and not just
    // to points.
    EXPECT_NEAR(art->max.x, 2.1f, 1e-3f);
    EXPECT_NEAR(art->max.y, 2.1f, 1e-3f);
    float reddest = 0, bluest = 0;
    for (auto& v : mesh.vertices) {
        // After scaling, the gradient runs from x = -1 to x = 1, so the vertices on the
        // rectangle's left edge should carry the first stop, pure red. The polygon and its outline
        // stay well to the right of this edge.
        if (v.position.x <= -0.999f) reddest = std::max(reddest, v.color.r);
        // The polygon also has vertices beyond x = 0.999, but its green fill and black outline
        // contain no blue, so they cannot raise this maximum. Only the rectangle's right edge can.
        if (v.position.x >= 0.999f && v.position.y < 0.5f) bluest = std::max(bluest, v.color.b);
    }
    EXPECT_GT(reddest, 0.99f);
    EXPECT_GT(bluest, 0.99f);
}

// Hostile sizes (a circle wider than any screen, a sliver of a gradient) build a
// bounded mesh instead of overflowing a count or splitting without end.
TEST(VectorArtTest, ExtremeShapesStillTessellateIntoABoundedMesh) {
    // At 4096 pixels per unit the circle's radius is about 4.1e9 pixels, more than a 32-bit signed
    // int can hold, so a segment count derived from it has to be clamped before conversion. The
    // last polygon is over 6 units long but only about 0.01 thick, which gives gradient
    // subdivision very thin triangles to work on.
    const char* json = R"({"shapes": [
        {"type": "circle", "radius": 1e6, "fill": "#ff0000"},
        {"type": "roundedRect", "size": [1e6, 1], "radius": 0.5, "fill": "#00ff00"},
        {"type": "polygon", "points": [[-5.62, -0.36], [0.66, -0.34], [0.58, -0.35]],
         "fill": {"gradient": "radial", "center": [-0.2, 0.25], "radius": 0.95,
                  "stops": [[0, "#7a706a"], [1, "#3f3936"]]}}]})";
    std::vector<std::string> errors;
    auto art = buildVectorArt(Json::parse(json), "extreme.json", errors);
    ASSERT_NE(art, nullptr) << (errors.empty() ? "" : errors.front());
    for (float pixelsPerUnit : {1.0f, 100.0f, 4096.0f})
        EXPECT_LT(art->meshFor(pixelsPerUnit).vertices.size(), 1'000'000u) << pixelsPerUnit;
}

TEST(VectorArtTest, MeshesAreCachedPerSizeClassWithDetailToMatch) {
    std::vector<std::string> errors;
    auto art = buildVectorArt(Json::parse(R"({"shapes": [{"type": "circle", "radius": 1, "fill": "#ff0000",
        "outline": {"width": 0.05, "color": "#000000"}}]})"),
                              "ring.json", errors);
    ASSERT_NE(art, nullptr);
    // Held by reference across the later meshFor calls, so the cache must not move a stored mesh
    // when it adds another.
    const SmoothMesh& small = art->meshFor(40);
    EXPECT_EQ(&art->meshFor(40), &small);
    EXPECT_EQ(&art->meshFor(41), &small) << "a slightly different scale is the same size class";
    EXPECT_EQ(art->cachedMeshCount(), 1u);
    const SmoothMesh& large = art->meshFor(640);
    EXPECT_EQ(art->cachedMeshCount(), 2u);
    EXPECT_EQ(&art->meshFor(40), &small) << "the small mesh is kept, not rebuilt";
    // 640 is sixteen times the scale of 40, so the curve needs clearly more segments to look
    // smooth; the factor of 2 leaves room to tune the tessellator.
    EXPECT_GT(large.vertices.size(), 2 * small.vertices.size());
    EXPECT_LT(art->meshFor(4).vertices.size(), small.vertices.size());
}

TEST(VectorArtTest, WeldingSharesVerticesButKeepsEveryTriangleInOrder) {
    SmoothMesh mesh;
    const Vec2 outline[] = {{0, 0}, {2, 0}, {2, 1}, {1, 0.4f}, {0, 1}};
    // The colour varies with x, so corners at different x positions differ in colour as well as in
    // place, and welding has to carry both.
    fillPolygon(mesh, outline, [](Vec2 p) { return Color{p.x / 2, 0, 1, 1}; });
    strokePolyline(mesh, std::vector<StrokePoint>{{{0, 0}, 0.2f}, {{2, 1}, 0.1f}}, {});
    // weld works in place, so the copy leaves the unwelded mesh as the reference to compare
    // against.
    SmoothMesh welded = mesh;
    weld(welded);
    // One index per original vertex means no triangle was dropped or added, and it keeps the
    // lookups by i below in range.
    ASSERT_EQ(welded.indices.size(), mesh.vertices.size());
    EXPECT_LT(welded.vertices.size() * 2, mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const auto shared = static_cast<size_t>(welded.indices[i]);
        // Index i must lead back to the same position, colour and fringe that vertex i had before.
        // Fringe is held in an array parallel to the vertices, so it has to be compacted in step
        // with them.
        EXPECT_EQ(welded.vertices[shared].position, mesh.vertices[i].position) << i;
        EXPECT_EQ(welded.vertices[shared].color, mesh.vertices[i].color) << i;
        EXPECT_EQ(welded.fringe[shared], mesh.fringe[i]) << i;
    }
    // Shared vertices come in the order they first appear, each once.
    size_t next = 0;
    // next is the number of distinct vertices seen so far. For indices 0, 1, 2, 0, 2, 3 it climbs
    // to 3, stays there for the two repeats, then becomes 4; an index above next would mean a
    // vertex was skipped.
    for (int i : welded.indices) {
        EXPECT_LE(static_cast<size_t>(i), next);
        if (static_cast<size_t>(i) == next) ++next;
    }
    EXPECT_EQ(next, welded.vertices.size());
    // Compares every pair, which is affordable for a mesh this small. Two vertices may share a
    // position as long as their colour or fringe differs.
    for (size_t a = 0; a < welded.vertices.size(); ++a)
        for (size_t b = a + 1; b < welded.vertices.size(); ++b)
            EXPECT_FALSE(welded.vertices[a].position == welded.vertices[b].position &&
                         welded.vertices[a].color == welded.vertices[b].color &&
                         welded.fringe[a] == welded.fringe[b])
                << a << " and " << b << " are the same vertex";
    // Drawn, both give the same triangles.
    DrawList plain, indexed;
    drawSmoothMesh(plain, mesh, Affine{});
    drawSmoothMesh(indexed, welded, Affine{});
    const DrawItem &p = plain.items().front(), &q = indexed.items().front();
    ASSERT_EQ(q.indices.size(), p.vertices.size());
    // The plain item lists triangle corners directly while the welded one reaches them through its
    // indices, so the two are compared corner by corner.
    for (size_t i = 0; i < p.vertices.size(); ++i)
        EXPECT_EQ(q.vertices[static_cast<size_t>(q.indices[i])].position, p.vertices[i].position) << i;
}

TEST(VectorArtTest, SpritesShareTheirArtsMeshAndARescaledScreenDrawsAFinerOne) {
    ASSERT_TRUE(ProjectSettings::instance().load(INKGUARD_RESOURCES_DIR "/ProjectSettings.json"));
    registerPlatformComponents();
    Engine engine;
    // Half the visible height, so the view is 12.8 units tall whatever the screen resolution.
    engine.scene().createObject("Camera")->addComponent<Camera>()->orthographicSize = 6.4f;
    SpriteRenderer* sprites[2];
    for (int i = 0; i < 2; ++i) {
        GameObject* o = engine.scene().createObject("Ball");
        // Places the sprites at x = -1 and x = 1, inside a view that is 7.2 units wide at 540 by
        // 960.
        o->setPosition({i * 2.0f - 1, 0, 0});
        sprites[i] = o->addComponent<SpriteRenderer>();
        sprites[i]->sprite = "Art/SpikedBall";
    }
    const VectorArt* art = sprites[0]->art();
    ASSERT_NE(art, nullptr);
    // Same pointer, not merely equal content: both sprites draw from one art and therefore from
    // one mesh cache.
    EXPECT_EQ(sprites[1]->art(), art);
    DrawList list;
    struct Case {
        int width, height;
        float pixelsPerUnit;  // 960 pixels over 12.8 units, and twice that
    };
    size_t previous = 0;
    for (Case c : {Case{540, 960, 75}, Case{1080, 1920, 150}}) {
        // The same list is reused for both sizes, so buildFrame must replace the previous frame's
        // contents; otherwise the exact count below would include the first frame's vertices.
        buildFrame(engine.scene(), {c.width, c.height, 160}, list);
        const SmoothMesh& mesh = art->meshFor(c.pixelsPerUnit);
        // Two sprites, each adding one full copy of the mesh for this scale, and nothing else
        // drawn in the scene.
        EXPECT_EQ(list.vertexCount(), 2 * mesh.vertices.size()) << c.width << " wide";
        EXPECT_GT(list.vertexCount(), previous) << c.width << " wide";
        previous = list.vertexCount();
    }
}

TEST(VectorArtTest, MissingArtIsLoggedOnceAndDrawsNothing) {
    Engine engine;
    log::setCapture(true);
    // Drops lines captured earlier so that the count below covers just the two loads.
    log::clearCaptured();
    EXPECT_EQ(loadVectorArt("Art/NoSuchArt"), nullptr);
    EXPECT_EQ(loadVectorArt("Art/NoSuchArt"), nullptr);
    // The captured lines must remain readable after capture is switched off, as they are inspected
    // next.
    log::setCapture(false);
    // The second load has to return null silently. Any unrelated line logged in between would also
    // fail this count, and stopping here protects the [0] access below.
    ASSERT_EQ(log::captured().size(), 1u);
    EXPECT_NE(log::captured()[0].find("Art/NoSuchArt"), std::string::npos);
}

TEST(VectorArtTest, EveryShippedArtLoads) {
    Engine engine;
    // The names are listed by hand, so new art is covered only once it is added here.
    for (const char* name : {"Art/PaperTile", "Art/Rock", "Art/SpikedBall", "Art/SawBlade", "Art/RoundButton",
                             "Art/Star", "Art/HandPointer"}) {
        const VectorArt* art = loadVectorArt(name);
        ASSERT_NE(art, nullptr) << name;
        // 75 pixels per unit is the scale of the 540 by 960 screen in the sprite test above.
        EXPECT_FALSE(art->meshFor(75).vertices.empty()) << name;
    }
}

}  // namespace
}  // namespace ink
