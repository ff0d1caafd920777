/*
 * Drives a DrawingManager with simulated touches and checks the strokes it leaves: sampled points,
 * colliders, mass, body type and whether the drawing phase ended. Options are set on the manager
 * before the touch they should shape, then the touch is played step by step or by a helper that
 * plays a whole stroke. Results come from the manager, whose fields describe the latest stroke,
 * and from stroke objects looked up by number. A number is taken at the press and given back when
 * the touch proves to be a tap. The later tests let the physics run and put bounds on how bodies
 * move.
 */
#include <cmath>

#include "drawing/drawing_fixture.h"
#include "platform/core/project_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace ink::drawtest {
namespace {

// The tolerance applies to each axis on its own, not to the distance. The checks are non-fatal, so
// a loop over points reports all the wrong ones.
void expectNear(Vec2 got, Vec2 want, const char* what, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

TEST_F(DrawingTest, SamplesAreTakenOnlyBeyondTheSpacingFromTheLastAcceptedOne) {
    manager->verticesDistance = 0.5f;
    struct Case {
        float x;
        int posCount;  // after this move
    };
    // 0.5 exactly is too close; a hair beyond is taken; later moves measure from that
    // sample. The values are exact in binary so the distances are too.
    constexpr float hair = 1.0f / 1024;
    const Case cases[] = {{0.5f, 0}, {0.5f + hair, 1}, {0.9f, 1}, {1 + hair, 1}, {1 + 2 * hair, 2}};
    down({0, 0});
    ASSERT_TRUE(manager->isDrawing());
    // The reference point moves only when a sample is taken. After 0.5 + hair is accepted, 0.9 is
    // about 0.4 away and 1 + hair is exactly 0.5 away, so both are refused; 1 + 2 * hair is 0.5 +
    // hair away and becomes the second sample.
    for (const Case& c : cases) {
        move({c.x, 0});
        EXPECT_EQ(manager->posCount, c.posCount) << "x = " << c.x;
    }
    // The press point is stored as a vertex but not counted in posCount, so two accepted moves
    // give three vertices.
    EXPECT_EQ(manager->newVerticies_.size(), 3u);
    EXPECT_EQ(manager->pathLineRenderer->positionCount(), 3);
    EXPECT_FLOAT_EQ(manager->lineLength, 1 + 2 * hair);
}

TEST_F(DrawingTest, InkBudgetIsSharedByTheStrokesOfALevel) {
    manager->lenghLimit = 1.0f;
    manager->verticesDistance = 0.1f;
    // Eight points make seven segments of 0.3. At 0.9 the limit of 1 is not yet reached, so the
    // next sample still goes in and brings the length to 1.2; after that every move is refused.
    stroke(row(8, 0.3f));                           // would be 2.1 long
    EXPECT_NEAR(manager->lineLength, 1.2f, 1e-5f);  // the budget is checked before a sample: one segment over
    ASSERT_TRUE(strokeObject(0));

    // The next stroke has no ink left: it is a tap and is discarded.
    stroke(row(5, 0.3f, 2));
    frame();
    EXPECT_NEAR(manager->lineLength, 1.2f, 1e-5f);
    // The used length carries over from the first stroke, while the number taken at the second
    // press has been given back.
    EXPECT_EQ(DrawingManager::cloneNumber, 1);
    EXPECT_FALSE(strokeObject(1));
}

struct ForbiddenCase {
    const char* list;
    const char* tagUnderFinger;
    bool blocked;
};

class ForbiddenTagTest : public DrawingTest, public ::testing::WithParamInterface<ForbiddenCase> {};

TEST_P(ForbiddenTagTest, OnlyAnExactTagOfTheCommaSeparatedListBlocksTheTouch) {
    const ForbiddenCase& c = GetParam();
    manager->tagCantDraw = c.list;
    GameObject* block = scene().createObject("Block");
    block->tag = c.tagUnderFinger;
    block->addComponent<BoxCollider2D>()->setSize({2, 2});
    // With overlap handling on, the block's collider could itself hold or cut the stroke. Turning
    // it off leaves the tag as the one thing that can stop the ten samples.
    manager->overlapHandling = DrawingManager::overlapHandlingChoices::None;  // draw across the block

    down({0, 0});
    for (int i = 1; i <= 10; ++i) move({0.2f * static_cast<float>(i), 0});
    EXPECT_EQ(manager->isDrawing(), !c.blocked);
    EXPECT_EQ(DrawingManager::cloneNumber, c.blocked ? 0 : 1);
    EXPECT_EQ(manager->posCount, c.blocked ? 0 : 10);
    up({2, 0});
    // Checked for blocked touches too: a forbidden press turns canDraw off, and if the lift did
    // not restore it the next touch could not draw.
    EXPECT_TRUE(manager->canDraw) << "every touch end allows drawing again";
}

INSTANTIATE_TEST_SUITE_P(Lists, ForbiddenTagTest,
                         ::testing::Values(ForbiddenCase{"", "Untagged", false},
                                           ForbiddenCase{"NoDraw", "NoDraw", true},
                                           ForbiddenCase{"Ground,NoDraw", "NoDraw", true},
                                           ForbiddenCase{"Ground,NoDraw", "Ground", true},
                                           // the space belongs to the second tag, which then matches nothing
                                           ForbiddenCase{"Ground, NoDraw", "NoDraw", false},
                                           ForbiddenCase{"Ground, NoDraw", "Ground", true}));

TEST_F(DrawingTest, OutlineOfAThreePointStrokeRunsRoundBothSides) {
    manager->verticesDistance = 0.1f;
    manager->widthStart = 0.2f;
    manager->widthEnd = 0.1f;
    stroke({{0, 0}, {1, 0}, {1, 1}});

    // Left side from the last point back to the first, then the right side out again.
    // The first segment points along +x, so its offsets are along -y; the last
    // point keeps the angle of the segment before it, whose offsets are along +x.
    const std::vector<Vec2> want{{0.95f, 1}, {0.925f, 0}, {0, 0.1f}, {0, -0.1f}, {1.075f, 0}, {1.05f, 1}};
    ASSERT_EQ(manager->newVerticies2.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) expectNear(manager->newVerticies2[i], want[i], "outline point");
    EXPECT_NEAR(manager->colliderAngle, 0, 1e-5f);

    // The body's pieces cover the band and nothing beyond it.
    GameObject* body = strokeObject(0);
    ASSERT_TRUE(body);
    // Physics queries return colliders of any object at the point, and a stroke may own several,
    // so a hit counts when its owner is this body.
    auto under = [&](Vec2 p) {
        for (Collider2D* c : Physics2D::overlapPointAll(p))
            if (c->gameObject() == body) return true;
        return false;
    };
    EXPECT_TRUE(under({0.5f, 0.05f}));
    EXPECT_TRUE(under({0.5f, -0.05f}));
    EXPECT_TRUE(under({1.0f, 0.5f}));
    // This point and the next lie in the open corner of the L. One convex hull round the outline
    // would cover them, since its edge from (0, 0.1) to (0.95, 1) passes y = 0.57 at x = 0.5; the
    // body must therefore be made of separate pieces.
    EXPECT_FALSE(under({0.5f, 0.5f}));
    EXPECT_FALSE(under({0.5f, 0.2f}));
}

TEST_F(DrawingTest, MassFollowsLengthAndCentreOfMassWeighsSegmentsByLength) {
    // Three segments of 1 and six of 0.3: with precision 4 they count 5 and 2 times.
    const std::vector<Vec2> line{{0, 0},    {1, 0},    {2, 0},    {3, 0},    {3, 0.3f},
                                 {3, 0.6f}, {3, 0.9f}, {3, 1.2f}, {3, 1.5f}, {3, 1.8f}};
    struct Case {
        bool dynamicMass;
        float mass;
    };
    // Dynamic mass is one plus the number of points, times the scale: (1 + 10) * 0.5 = 5.5,
    // without the lift point. Otherwise the scale alone is the mass, 0.5.
    for (Case c : {Case{true, 5.5f}, Case{false, 0.5f}}) {
        manager->dynamicMass = c.dynamicMass;
        manager->massScale = 0.5f;
        manager->massCenterPrecision = 4;
        manager->verticesDistance = 0.1f;
        std::vector<Vec2> shifted;
        float dy = c.dynamicMass ? 0 : 4;  // the second stroke away from the first
        for (Vec2 p : line) shifted.push_back({p.x, p.y + dy});
        stroke(shifted);
        ASSERT_EQ(manager->newVerticies.size(), 11u);  // ten points and the lift point
        Rigidbody2D* body = manager->pathRigidbody.get();
        ASSERT_TRUE(body);
        EXPECT_FLOAT_EQ(body->mass(), c.mass) << "dynamicMass " << c.dynamicMass;
        EXPECT_EQ(body->bodyType(), BodyType::Dynamic);
        // The weights add up to 3 * 5 + 6 * 2 = 27. For x, the midpoints 0.5, 1.5 and 2.5 times 5
        // give 22.5, and twelve counts at x = 3 give 36, together 58.5. For y, the upright
        // midpoints from 0.15 to 1.65 add up to 5.4, doubled 10.8. The expected centre shifts by
        // dy along with the points.
        expectNear(body->centerOfMass(), {58.5f / 27, 10.8f / 27 + dy}, "centre of mass");
        EXPECT_EQ(body->gameObject()->layer(), ProjectSettings::instance().layer("Drawing"));
    }
}

TEST_F(DrawingTest, ATapIsDiscardedButStillEndsTheDrawingPhase) {
    down({0, 0});
    // The object and its number exist from the press on, before any sample is taken, so a lift
    // without a stroke has to undo both.
    EXPECT_EQ(DrawingManager::cloneNumber, 1);
    ASSERT_TRUE(strokeObject(0));
    up({0, 0});
    EXPECT_EQ(DrawingManager::cloneNumber, 0);
    EXPECT_TRUE(controller->acitveAll) << "the drawing phase ended";
    EXPECT_FALSE(strokeObject(0)) << "removed at the end of the frame";

    // The number given back is the next stroke's.
    stroke(row(4, 0.3f, 1));
    EXPECT_TRUE(strokeObject(0));
    EXPECT_EQ(DrawingManager::cloneNumber, 1);
}

struct ShortCase {
    // Also the source of the test's name, so it has to stay unique once spaces and punctuation are
    // stripped.
    const char* what;
    DrawingManager::ColliderTypeChoices type;
    std::vector<Vec2> points;
    float width;
    bool kept;
};

class ShortStrokeTest : public DrawingTest, public ::testing::WithParamInterface<ShortCase> {};

// The smallest stroke that makes a body, and strokes of no width however long.
TEST_P(ShortStrokeTest, TwoPointsMakeABodyAndNoWidthMakesNone) {
    const ShortCase& c = GetParam();
    manager->colliderType = c.type;
    // Equal widths keep the band even along its length. Zero leaves no area for a body, and the
    // edge collider cases follow the same rule although an edge has no thickness of its own.
    manager->widthStart = manager->widthEnd = c.width;
    stroke(c.points);
    frame();
    EXPECT_TRUE(controller->acitveAll) << "the drawing phase ends either way";
    EXPECT_EQ(DrawingManager::cloneNumber, c.kept ? 1 : 0);
    GameObject* body = strokeObject(0);
    // Fatal on purpose: past this line body is used only when the stroke was expected to be kept
    // and so is known not to be null.
    ASSERT_EQ(body != nullptr, c.kept);
    if (!c.kept) return;

    EXPECT_EQ(manager->pathLineRenderer->positionCount(), 2);
    expectNear(manager->pathRigidbody->centerOfMass(), {0.25f, 0}, "midpoint of the one segment");
    // One plus two points, times a scale of 0.5. The test sets neither massScale nor dynamicMass,
    // so it depends on their starting values.
    EXPECT_FLOAT_EQ(manager->pathRigidbody->mass(), (1 + 2) * 0.5f);
    std::vector<Collider2D*> shape = manager->strokeColliders();
    ASSERT_FALSE(shape.empty());
    // The kind of the first collider picks the check. An edge has no area to query, so its points
    // are counted; a polygon is probed at the middle of the segment.
    if (auto* edge = dynamic_cast<EdgeCollider2D*>(shape.front())) {
        EXPECT_EQ(edge->points().size(), 2u);
    } else {
        bool covered = false;
        for (Collider2D* hit : Physics2D::overlapPointAll({0.25f, 0}))
            covered = covered || hit->gameObject() == body;
        EXPECT_TRUE(covered) << "the band covers its segment";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, ShortStrokeTest,
    ::testing::Values(ShortCase{"two points, polygon",
                                DrawingManager::ColliderTypeChoices::Polygon_Collider,
                                {{0, 0}, {0.5f, 0}},
                                0.12f,
                                true},
                      ShortCase{"two points, edge",
                                DrawingManager::ColliderTypeChoices::Edge_Collider,
                                {{0, 0}, {0.5f, 0}},
                                0.12f,
                                true},
                      ShortCase{"no width, polygon", DrawingManager::ColliderTypeChoices::Polygon_Collider,
                                row(6, 0.3f), 0, false},
                      ShortCase{"no width, edge", DrawingManager::ColliderTypeChoices::Edge_Collider,
                                row(6, 0.3f), 0, false}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "two
        // points, edge" becomes "twopointsedge". The cast matters because isalnum is undefined for
        // negative char values.
        std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
        return name;
    });

TEST_F(DrawingTest, APressOnAGameplayButtonNeverStartsTheLevel) {
    // A real button over the play area that does what the gameplay buttons do.
    GameObject* canvasObject = scene().createObject("Canvas");
    canvasObject->addComponent<RectTransform>();
    canvasObject->addComponent<CanvasScaler>()->referenceResolution = {540, 960};
    canvasObject->addComponent<Canvas>();
    GameObject* b = scene().createObject("BtnHint", canvasObject);
    auto* rt = b->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    // Puts the button under the world origin, where the press below lands. Anchoring it to the
    // canvas corner makes anchoredPosition an offset from that corner, to match the screen
    // position.
    rt->anchoredPosition = screenOf({0, 0});
    rt->sizeDelta = {120, 120};
    b->addComponent<Image>();
    int clicks = 0;
    b->addComponent<Button>()->addListener([&] {
        ++clicks;
        // The flag is set by the click, which comes with the release, so the manager has already
        // seen the press by the time it learns that the touch was not for drawing.
        DataParam::canNotDraw = true;
    });

    down({0, 0});
    // A slight drag that stays on the button, so the release still counts as a click.
    move({0.05f, 0.05f});
    up({0.05f, 0.05f});
    frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(controller->acitveAll);
    EXPECT_EQ(DrawingManager::cloneNumber, 0);

    // The next touch on open ground clears the flag and does end the drawing phase.
    stroke(row(5, 0.3f, -3));
    EXPECT_FALSE(DataParam::canNotDraw);
    EXPECT_TRUE(controller->acitveAll);
}

TEST_F(DrawingTest, CutAfterCollisionStopsTheColliderAndCutsTheLineBack) {
    manager->overlapHandling = DrawingManager::overlapHandlingChoices::Cut_After_Collision;
    manager->verticesDistance = 0.1f;
    GameObject* wall = scene().createObject("Wall");
    wall->setPosition({1.5f, 0, 0});
    wall->addComponent<BoxCollider2D>()->setSize({0.4f, 2});

    // The pointer's own samples go on to the end, which is why newVerticies_ holds all 13, while
    // the collider's list stops growing at the wall. The line is then cut to match the collider:
    // index 5 is its last point, at 5 * 0.25 = 1.25.
    stroke(row(13, 0.25f));  // x 0 .. 3 crosses the wall at 1.3 .. 1.7
    // Samples 0 .. 1.25 made the collider; the pointer met the wall at 1.5.
    EXPECT_EQ(manager->newVerticies_.size(), 13u);
    EXPECT_EQ(manager->newVerticies.size(), 7u);  // six collider points and the lift point
    EXPECT_EQ(manager->pathLineRenderer->positionCount(), 6);
    EXPECT_NEAR(manager->pathLineRenderer->getPosition(5).x, 1.25f, 1e-5f);
}

// With the pointer solid, a wall in the way holds the stroke at its face; with
// no overlap handling the stroke runs straight through.
TEST_F(DrawingTest, FollowTheEdgeKeepsTheStrokeOutOfSolidObjects) {
    GameObject* wall = scene().createObject("Wall");
    wall->setPosition({0, 0, 0});
    wall->addComponent<BoxCollider2D>()->setSize({0.6f, 3});
    std::vector<Vec2> across;
    for (int i = 0; i <= 24; ++i) across.push_back({-2 + 0.1667f * static_cast<float>(i), 0});

    struct Case {
        DrawingManager::overlapHandlingChoices mode;
        bool entersWall;
    };
    // The second stroke runs one unit lower, clear of the first one, and still meets the wall,
    // which reaches from y = -1.5 to 1.5.
    float y = 0;
    for (Case c : {Case{DrawingManager::overlapHandlingChoices::Follow_The_Edge, false},
                   Case{DrawingManager::overlapHandlingChoices::None, true}}) {
        manager->overlapHandling = c.mode;
        std::vector<Vec2> path = across;
        for (Vec2& p : path) p.y = y;
        followedStroke(path, 2);
        bool inside = false;
        // The wall's faces are at x = -0.3 and 0.3. Testing against 0.25 allows samples to sink
        // 0.05 into a face before they count as inside.
        for (Vec2 p : manager->newVerticies_) inside = inside || std::fabs(p.x) < 0.25f;
        EXPECT_EQ(inside, c.entersWall) << static_cast<int>(c.mode);
        EXPECT_TRUE(manager->collider->isTrigger()) << "the pointer lets go again when the stroke ends";
        y -= 1;
    }
}

// Level bodies wait weightless until the stroke ends; the solid pointer must not
// sweep them away, slowly or in a quick swipe.
TEST_F(DrawingTest, ThePointerBarelyMovesTheFreeBodiesItPressesOn) {
    // The same path at four frames for each point and then at one, so the pointer presses on the
    // box at two speeds.
    for (int framesPer : {4, 1}) {
        SCOPED_TRACE(framesPer);
        GameObject* box = scene().createObject("Protector");
        box->setPosition({0, 0, 0});
        box->addComponent<BoxCollider2D>()->setSize({0.8f, 0.8f});
        auto* body = box->addComponent<Rigidbody2D>();
        body->setGravityScale(0);
        body->setMass(1);
        body->setConstraints(RigidbodyConstraints2D::FreezeRotation);
        std::vector<Vec2> across;
        // The path ends at x = 1, beyond the box's right side at 0.4, so a box swept along by the
        // pointer would end up near there and break the position bound below.
        for (int i = 0; i <= 12; ++i) across.push_back({-2 + 0.25f * static_cast<float>(i), 0});
        followedStroke(across, framesPer);
        frame(30);
        EXPECT_LT(length(body->velocity()), 1.5f);
        EXPECT_LT(std::fabs(box->position().x), 1.0f);
        // Removed at once so the second pass meets its own box at the origin and not this one as
        // well.
        scene().destroyImmediate(box);
    }
}

TEST_F(DrawingTest, EdgeModeChainsTheSamplesAndEndsAtTheLastOne) {
    manager->colliderType = DrawingManager::ColliderTypeChoices::Edge_Collider;
    manager->verticesDistance = 0.1f;
    down({0, 0});
    // Safe to dereference because the press has already made the stroke object.
    EXPECT_FALSE(strokeObject(0)->getComponent<PolygonCollider2D>());
    move({0.5f, 0});
    EXPECT_EQ(manager->pathEdgeCollider->points().size(), 1u) << "not updated below three points";
    // With the press and the first move, these 39 moves bring the total to 41 samples. The
    // alternating y keeps the points from lying on one straight line.
    for (int i = 2; i <= 40; ++i) move({0.5f * static_cast<float>(i), 0.1f * static_cast<float>(i % 2)});
    up({20.05f, 0});  // the lift point lies past the last sample, within the spacing

    // The chunks together hold every sample once, in order, and nothing of the lift point.
    std::vector<Vec2> joined;
    for (Collider2D* c : manager->strokeColliders()) {
        auto* edge = dynamic_cast<EdgeCollider2D*>(c);
        ASSERT_TRUE(edge);
        for (Vec2 p : edge->points())
            if (joined.empty() || !(joined.back() == p)) joined.push_back(p);
    }
    ASSERT_EQ(joined.size(), 41u);
    expectNear(joined.back(), {20, 0}, "last sample");
    // The mass counts the 41 samples and leaves out the lift point: 42 * 0.5 = 21.
    EXPECT_FLOAT_EQ(manager->pathRigidbody->mass(), (1 + 41) * 0.5f);
}

TEST_F(DrawingTest, ACancelledTouchLeavesItsStrokeAndTheNextTouchStartsAnother) {
    down({0, 1});
    move({0.5f, 1});
    touch(InputEvent::Kind::PointerCancel, {0.5f, 1}, true);
    frame(3);
    GameObject* first = strokeObject(0);
    ASSERT_TRUE(first);
    // The body turns dynamic when a stroke is finished by a lift. A cancel is not a lift, so the
    // stroke stays kinematic and the drawing phase stays open.
    EXPECT_EQ(first->getComponent<Rigidbody2D>()->bodyType(), BodyType::Kinematic);
    EXPECT_FALSE(controller->acitveAll);

    stroke({{0, -1}, {0.5f, -1}, {1, -1}});
    // Unlike a tap, a cancelled stroke keeps its number, so the next one becomes number 1 and
    // number 0 still finds the same object.
    EXPECT_EQ(strokeObject(0), first);
    EXPECT_EQ(first->getComponent<Rigidbody2D>()->bodyType(), BodyType::Kinematic) << "left where it was";
    ASSERT_TRUE(strokeObject(1));
    EXPECT_EQ(strokeObject(1)->getComponent<Rigidbody2D>()->bodyType(), BodyType::Dynamic);
    EXPECT_TRUE(controller->acitveAll);
}

TEST_F(DrawingTest, ACancelledBlockedTouchDoesNotBlockTheNextTouch) {
    manager->tagCantDraw = "NoDraw";
    GameObject* block = scene().createObject("Block");
    block->tag = "NoDraw";
    block->addComponent<BoxCollider2D>()->setSize({1, 1});
    down({0, 0});
    EXPECT_FALSE(manager->canDraw);
    touch(InputEvent::Kind::PointerCancel, {0, 0}, true);
    // Drawn at y = 2, clear of the block, so a refusal here could only come from canDraw left off
    // by the cancelled touch.
    stroke({{0, 2}, {0.5f, 2}, {1, 2}});
    EXPECT_TRUE(strokeObject(0)) << "the touch after the cancelled one draws";
}

TEST_F(DrawingTest, CombinedKeyMustBeHeldForDragsToDraw) {
    manager->useCombinedClick = true;
    manager->combinedKey = 'z';
    down({0, 0});
    EXPECT_TRUE(strokeObject(0)) << "the touch still makes a stroke object";
    for (int i = 1; i < 5; ++i) move({0.3f * static_cast<float>(i), 0});
    // The four drags moved the pointer to x = 1.2 but were not sampled.
    EXPECT_EQ(manager->posCount, 0);
    // No key-up follows, so the key counts as held for the rest of the test. The pointer is by now
    // 1.2 from the press point, well past the spacing, which gives one sample without a move; the
    // four moves after it bring the count to 5.
    engine.input.push({InputEvent::Kind::KeyDown, {}, 'z'});
    frame();
    EXPECT_EQ(manager->posCount, 1) << "with the key down the resting pointer is sampled";
    for (int i = 5; i < 9; ++i) move({0.3f * static_cast<float>(i), 0});
    EXPECT_EQ(manager->posCount, 5);
    up({2.4f, 0});
}

TEST_F(DrawingTest, FixedPositionStrokesStayPutAndStartNothing) {
    manager->fixedPosition = true;
    stroke(row(6, 0.3f, 2));
    GameObject* s = strokeObject(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(manager->pathRigidbody->bodyType(), BodyType::Static);
    EXPECT_FALSE(controller->acitveAll);
    runFor(1);
    // A second is long enough for a falling body to leave y = 0, so this shows that the static
    // body really holds.
    EXPECT_FLOAT_EQ(s->position().y, 0);
}

TEST_F(DrawingTest, CentreOfMassMarkerSitsOnTheCentreInsideTheStroke) {
    manager->showMassCenter = true;
    stroke(row(5, 0.5f, 1));
    ASSERT_TRUE(manager->massCenterClone);
    // As a child of the stroke the marker follows the body, and its position is compared in the
    // stroke's local space. Five points from x = 0 to 2 at y = 1 have their centre at (1, 1).
    EXPECT_EQ(manager->massCenterClone->parent(), strokeObject(0));
    expectNear(manager->massCenterClone->localPosition().xy(), {1, 1}, "marker");
}

// A rock dropped from high up meets a thin stroke drawn in a few fast frames and
// resting on two posts: the stroke must catch it, whatever the rock's shape.
TEST_F(DrawingTest, ARockDroppedOnAThinFastLineDoesNotPassThrough) {
    for (float x : {-1.8f, 1.8f}) {
        GameObject* post = scene().createObject("Post");
        // The posts' tops are at y = -0.2, just below the stroke drawn at y = 0, so it drops only
        // a little before it rests.
        post->setPosition({x, -1.2f, 0});
        post->addComponent<BoxCollider2D>()->setSize({0.3f, 2});
    }
    std::vector<Vec2> flick = row(25, 0.25f);  // 15 m/s: across the screen in 0.4 s
    for (Vec2& p : flick) p.x -= 3;
    followedStroke(flick, 1);
    // The last entry is the lift point, so the one before it is the last sample. It has to lie
    // past the right post, whose outer side is at x = 1.95, or the line would have nothing to rest
    // on there.
    ASSERT_GT(manager->newVerticies[manager->newVerticies.size() - 2].x, 2.2f);
    GameObject* line = strokeObject(0);
    ASSERT_TRUE(line);
    ASSERT_GT(manager->newVerticies.size(), 3u);
    runFor(1);  // settles on the posts

    struct Case {
        const char* shape;
        float height;
    };
    for (Case c : {Case{"circle", 9}, Case{"box", 9}, Case{"circle", 25}}) {
        GameObject* rock = scene().createObject(std::string("Rock-") + c.shape);
        rock->setPosition({0.3f, c.height, 0});
        // The std::string makes this compare the text; two const char pointers would be compared
        // by address.
        if (std::string(c.shape) == "circle")
            rock->addComponent<CircleCollider2D>()->setRadius(0.2f);
        else
            rock->addComponent<BoxCollider2D>()->setSize({0.4f, 0.4f});
        rock->addComponent<Rigidbody2D>()->setMass(1);
        runFor(c.height > 10 ? 3 : 2);
        // Measured against the line's present centre and not a fixed height, because the impact
        // may push the line down.
        EXPECT_GT(rock->position().y, line->getComponent<Rigidbody2D>()->worldCenterOfMass().y)
            << c.shape << " from " << c.height;
        EXPECT_LT(length(line->getComponent<Rigidbody2D>()->velocity()), 30.0f);
        scene().destroy(rock);
        // Lets the removal take effect before the next rock is dropped on the same line.
        frame();
    }
}

// Long, sharp-cornered and self-crossing strokes: the body is whole, settles on
// the floor and is never flung out.
TEST_F(DrawingTest, LongSharpAndSelfCrossingStrokesMakeSaneBodies) {
    GameObject* floor = scene().createObject("Floor");
    // The floor's top is at y = -4, which the last check of this test relies on.
    floor->setPosition({0, -4.5f, 0});
    floor->addComponent<BoxCollider2D>()->setSize({30, 1});

    std::vector<std::vector<Vec2>> strokes;
    std::vector<Vec2> zigzag;  // hairpins: straight back on itself
    for (int i = 0; i < 12; ++i) zigzag.push_back({i % 2 ? 2.0f : -2.0f, 3 - 0.12f * static_cast<float>(i)});
    strokes.push_back(zigzag);
    std::vector<Vec2> loop;  // a figure of eight crosses itself
    for (int i = 0; i <= 80; ++i) {
        float t = static_cast<float>(i) / 80 * 2 * std::numbers::pi_v<float>;
        // The curve passes (0, 1) at the start, halfway and at the end, so it crosses itself and
        // also closes on its first point.
        loop.push_back({2 * std::sin(t), 1 + std::sin(2 * t)});
    }
    strokes.push_back(loop);
    std::vector<Vec2> spiral;  // long: several hundred samples
    for (int i = 0; i < 600; ++i) {
        float t = static_cast<float>(i) * 0.05f;
        spiral.push_back({0.1f * t * std::cos(t), 0.1f * t * std::sin(t) - 1});
    }
    strokes.push_back(spiral);

    int number = 0;
    for (auto& s : strokes) {
        stroke(s);
        // Counting up works only while each stroke is kept; a discarded one would give its number
        // back and shift those after it.
        GameObject* o = strokeObject(number++);
        ASSERT_TRUE(o);
        int shapes = 0;
        // Shapes are added up before and after a frame, so the check passes whether they exist at
        // once or only after the physics has stepped.
        for (Collider2D* c : manager->strokeColliders()) shapes += c->shapeCount();
        frame();
        for (Collider2D* c : manager->strokeColliders()) shapes += c->shapeCount();
        EXPECT_GT(shapes, 0);
    }
    // All the strokes are watched in every frame, so a brief burst of speed is caught even if the
    // body has calmed down by the end.
    for (int step = 0; step < 240; ++step) {
        frame();
        for (int i = 0; i < number; ++i) {
            auto* body = strokeObject(i)->getComponent<Rigidbody2D>();
            Vec2 v = body->velocity();
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            ASSERT_LT(length(v), 25.0f) << "stroke " << i << " at frame " << step;
        }
    }
    // A centre more than 0.1 below the floor's top means that the stroke sank in or fell through.
    for (int i = 0; i < number; ++i)
        EXPECT_GT(strokeObject(i)->getComponent<Rigidbody2D>()->worldCenterOfMass().y, -4.1f);
}

// A stroke drawn straight through resting crates becomes solid inside them: they
// are eased apart, never shot away.
TEST_F(DrawingTest, AStrokeFinishedThroughRestingBodiesEasesThemApart) {
    manager->overlapHandling = DrawingManager::overlapHandlingChoices::None;
    GameObject* floor = scene().createObject("Floor");
    floor->setPosition({0, -3.5f, 0});
    floor->addComponent<BoxCollider2D>()->setSize({30, 1});
    std::vector<Rigidbody2D*> crates;
    for (int i = 0; i < 3; ++i) {
        GameObject* b = scene().createObject("Crate");
        // The crates start 0.1 above the floor, whose top is at -3, with gaps of 0.2 between them.
        // The second of simulation below lets them come to rest before the stroke is drawn.
        b->setPosition({-1.0f + static_cast<float>(i), -2.5f, 0});
        b->addComponent<BoxCollider2D>()->setSize({0.8f, 0.8f});
        crates.push_back(b->addComponent<Rigidbody2D>());
    }
    runFor(1);
    // The wave swings 0.3 about y = -2.5 from x = -2 to 2.2, so it passes through all three
    // crates.
    std::vector<Vec2> path;
    for (int i = 0; i <= 30; ++i)
        path.push_back(
            {-2 + 0.14f * static_cast<float>(i), -2.5f + 0.3f * std::sin(static_cast<float>(i) * 0.7f)});
    stroke(path);
    // Keeps the highest speed of any crate or of the stroke over all the frames, since a kick as
    // the overlap is resolved could fade before the end.
    float fastest = 0;
    for (int k = 0; k < 120; ++k) {
        frame();
        for (auto* rb : crates) fastest = std::max(fastest, length(rb->velocity()));
        fastest = std::max(fastest, length(manager->pathRigidbody->velocity()));
    }
    EXPECT_LT(fastest, 3.0f);
}

}  // namespace
}  // namespace ink::drawtest
