// How a touch's stroke begins and ends with the pointer pulled by its joint, as in
// the game: quick strokes, cancels, button presses during a stroke, blocked
// touches and very fine sample spacing.
#include <cmath>

#include "drawing/destroy_path.h"
#include "drawing/drawing_fixture.h"

namespace ink::drawtest {
namespace {

struct QuickCase {
    const char* what;
    int frames;      // frames to cross the 4 units
    int restFrames;  // frames at rest before the lift
};

class QuickStrokeTest : public DrawingTest, public ::testing::WithParamInterface<QuickCase> {
  protected:
    // A straight swipe across the view, the finger moving every frame.
    void swipe(int frames, int rest) {
        const Vec2 from{-2, 1}, to{2, 1};
        down(from, false);
        for (int i = 1; i <= frames; ++i) {
            engine.input.push(
                {InputEvent::Kind::PointerMove, screenOf(lerp(from, to, float(i) / frames)), 0});
            frame();
        }
        frame(rest);
        engine.input.push({InputEvent::Kind::PointerUp, screenOf(to), 0});
        for (int i = 0; i < 12 && manager->isDrawing(); ++i) frame();
    }
};

// Drawn slowly or in a flick, the same stroke reaches from where it began to
// where it ended, with about as many points and so about the same mass.
TEST_P(QuickStrokeTest, KeepsItsWholeLengthAndAboutTheSamePoints) {
    swipe(120, 3);
    ASSERT_FALSE(manager->isDrawing());
    const int slowPoints = manager->pathLineRenderer->positionCount();
    ASSERT_GT(slowPoints, 20);
    scene().destroy(strokeObject(0));  // out of the second one's way
    frame();

    const QuickCase& c = GetParam();
    swipe(c.frames, c.restFrames);
    ASSERT_FALSE(manager->isDrawing());
    EXPECT_TRUE(controller->acitveAll);
    ASSERT_EQ(DrawingManager::cloneNumber, 2) << "both strokes are bodies";
    const LineRenderer& line = *manager->pathLineRenderer;
    const int points = line.positionCount();
    ASSERT_GT(points, 1);
    const Affine& toWorld = strokeObject(1)->worldMatrix();
    Vec2 first = toWorld.apply(line.getPosition(0)).xy(),
         last = toWorld.apply(line.getPosition(points - 1)).xy();
    EXPECT_LT(distance(first, {-2, 1}), 0.05f);
    EXPECT_LT(distance(last, {2, 1}), 0.15f) << "the line reaches the end of the swipe";
    // A moderate speed keeps the ordinary sampling, a little sparser than a slow one's.
    EXPECT_GT(points, slowPoints * 0.7) << "slow " << slowPoints;
    EXPECT_LT(points, slowPoints * 1.4) << "slow " << slowPoints;
}

INSTANTIATE_TEST_SUITE_P(Speeds, QuickStrokeTest,
                         ::testing::Values(QuickCase{"half_a_second", 30, 0},
                                           QuickCase{"three_frames_then_rest", 3, 2},
                                           QuickCase{"three_frames_lifted_at_once", 3, 0},
                                           QuickCase{"one_frame_flick", 1, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

struct CancelCase {
    const char* what;
    DrawingManager::overlapHandlingChoices mode;
};

class CancelTest : public DrawingTest, public ::testing::WithParamInterface<CancelCase> {};

// A cancel (the window losing the pointer) leaves drawing as it was before the
// touch: the next whole stroke is a body like any other, the pointer is a
// trigger again, and no stroke's life starts counting.
TEST_P(CancelTest, LeavesDrawingAsBeforeTheTouch) {
    manager->overlapHandling = GetParam().mode;
    manager->lifeTime = 1;
    GameObject* wall = scene().createObject("Wall");
    wall->setPosition({1, 3, 0});
    wall->addComponent<BoxCollider2D>()->setSize({0.4f, 0.4f});

    down({0, 3});
    for (int i = 1; i <= 8; ++i) move({0.25f * i, 3});  // into the wall and past it
    touch(InputEvent::Kind::PointerCancel, {2, 3}, true);
    EXPECT_FALSE(manager->isDrawing());
    EXPECT_FALSE(manager->mouseHit);
    EXPECT_TRUE(manager->collider->isTrigger()) << "a solid pointer would push bodies as the mouse hovers";
    runFor(1.5);
    ASSERT_TRUE(strokeObject(0)) << "a cancel is no release";
    EXPECT_FALSE(strokeObject(0)->getComponent<DestroyPath>()->canDestroy);
    EXPECT_FALSE(controller->acitveAll);

    stroke(row(9, 0.25f, -2));
    GameObject* next = strokeObject(1);
    ASSERT_TRUE(next);
    EXPECT_EQ(manager->newVerticies.size(), 10u) << "nine points and the lift point";
    EXPECT_EQ(next->getComponent<Rigidbody2D>()->bodyType(), BodyType::Dynamic);
    EXPECT_TRUE(controller->acitveAll);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CancelTest,
    ::testing::Values(CancelCase{"follow_the_edge", DrawingManager::overlapHandlingChoices::Follow_The_Edge},
                      CancelCase{"cut_after_collision",
                                 DrawingManager::overlapHandlingChoices::Cut_After_Collision}),
    [](const auto& info) { return std::string(info.param.what); });

// A button that takes the touch mid-stroke (it sets canNotDraw) makes the touch a
// press: nothing is built, the number and the ink come back, the level waits.
TEST_F(DrawingTest, ATouchAButtonTookIsTakenBackLikeATap) {
    stroke(row(5, 0.25f, 3));
    const float inkBefore = manager->lineLength;
    controller->acitveAll = false;

    down({0, 0});
    for (int i = 1; i <= 6; ++i) move({0.25f * i, 0});
    DataParam::canNotDraw = true;
    up({1.5f, 0});
    frame();
    EXPECT_EQ(DrawingManager::cloneNumber, 1);
    EXPECT_FALSE(strokeObject(1));
    EXPECT_FLOAT_EQ(manager->lineLength, inkBefore);
    EXPECT_FALSE(controller->acitveAll);
}

// Only the newest stroke starts its life at a release, also when an older one
// never had a release of its own (its touch was cancelled).
TEST_F(DrawingTest, AStrokeWhoseTouchWasCancelledNeverStartsItsLife) {
    manager->lifeTime = 1;
    down({0, 2});
    move({0.5f, 2});
    touch(InputEvent::Kind::PointerCancel, {0.5f, 2}, true);
    stroke({{0, -2}, {0.5f, -2}, {1, -2}});
    EXPECT_FALSE(strokeObject(0)->getComponent<DestroyPath>()->canDestroy);
    EXPECT_TRUE(strokeObject(1)->getComponent<DestroyPath>()->canDestroy);
    runFor(1.2);
    EXPECT_TRUE(strokeObject(0)) << "the unfinished stroke stays";
    EXPECT_FALSE(strokeObject(1));
}

// A touch that begins on a forbidden object builds nothing; its end ends the
// drawing phase only when an earlier stroke is there to start the level with.
TEST_F(DrawingTest, ABlockedTouchEndsDrawingOnlyAfterAnEarlierStroke) {
    manager->tagCantDraw = "NoDraw";
    GameObject* block = scene().createObject("Block");
    block->tag = "NoDraw";
    block->setPosition({0, 0, 0});
    block->addComponent<BoxCollider2D>()->setSize({1, 1});
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "after a stroke" : "first touch");
        if (earlier) {
            manager->fixedPosition = true;  // a stroke that leaves the phase open
            stroke(row(5, 0.25f, 3));
            manager->fixedPosition = false;
            ASSERT_TRUE(strokeObject(0));
        }
        ASSERT_FALSE(controller->acitveAll);
        stroke({{0, 0}, {0.3f, 0}, {0.6f, 0}});
        EXPECT_EQ(DrawingManager::cloneNumber, earlier ? 1 : 0) << "nothing built";
        EXPECT_EQ(controller->acitveAll, earlier);
        EXPECT_TRUE(manager->canDraw);
    }
}

// However fine the sample spacing, the body's outline covers the line: short
// segments are merged into pieces the physics can keep.
TEST_F(DrawingTest, AnySampleSpacingGivesABodyThatCoversItsLine) {
    frame();  // the manager starts
    float y = 3;
    for (float spacing : {0.0005f, 0.002f, 0.004f, 0.1f}) {
        SCOPED_TRACE(spacing);
        manager->verticesDistance = spacing;
        const int before = DrawingManager::cloneNumber;
        // A zigzag sampled at every point, each a little beyond the spacing from the last.
        std::vector<Vec2> zigzag;
        const Vec2 corners[] = {{-0.6f, y}, {0, y + 0.2f}, {0.6f, y}};
        for (int leg = 0; leg < 2; ++leg) {
            const Vec2 a = corners[leg], b = corners[leg + 1];
            const int n = static_cast<int>(distance(a, b) / (spacing * 1.5f));
            for (int i = 0; i < n; ++i) zigzag.push_back(lerp(a, b, float(i) / float(n)));
        }
        zigzag.push_back(corners[2]);
        stroke(zigzag);
        ASSERT_EQ(DrawingManager::cloneNumber, before + 1);
        GameObject* body = strokeObject(before);
        ASSERT_TRUE(body);
        // The line between each two samples lies in the body (the lift point after
        // them need not; samples themselves may sit on the edges between pieces).
        const Affine& toWorld = body->worldMatrix();
        const auto& v = manager->newVerticies;
        ASSERT_GT(static_cast<float>(v.size()), 1.2f / (spacing * 2)) << "sampled at every point";
        int outside = 0;
        for (size_t i = 0; i + 2 < v.size(); ++i) {
            bool covered = false;
            for (Collider2D* c : Physics2D::overlapPointAll(toWorld.apply((v[i] + v[i + 1]) * 0.5f)))
                covered = covered || c->gameObject() == body;
            outside += covered ? 0 : 1;
        }
        // A sliver may open where two pieces meet; a line that falls through is gone.
        EXPECT_LE(outside * 100, static_cast<int>(v.size())) << outside << " of " << v.size();
        scene().destroy(body);  // bodies of thousands of pieces must not pile up as they fall
        frame();
        y -= 1.5f;
    }
}

}  // namespace
}  // namespace ink::drawtest
