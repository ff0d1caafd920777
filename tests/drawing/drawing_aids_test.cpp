/*
 * Tests the helpers around drawing: how long a stroke stays, the hint line built from markers, the
 * component that keeps a body dynamic, and the smoothing function. Strokes are made by pushing
 * touches through the fixture, and the n-th stroke is looked up by its number, starting at 0.
 * Timing is checked against the engine's clock, which moves only as frames are run.
 */
#include "drawing/authoring_aids.h"
#include "drawing/destroy_path.h"
#include "drawing/draw_obj.h"
#include "drawing/drawing_fixture.h"
#include "drawing/freeze_moving.h"

namespace ink::drawtest {
namespace {

// One setting of the manager and its outcome. A stroke expires only with a positive lifeTime and
// permanent off; a lifeTime of 0 means it stays, not that it vanishes at once.
struct LifeCase {
    float lifeTime;
    bool permanent;
    bool expires;
};

class StrokeLifeTest : public DrawingTest, public ::testing::WithParamInterface<LifeCase> {};

// A stroke lives lifeTime seconds of game time from its release; a frozen clock
// (an ad on screen) holds the countdown.
TEST_P(StrokeLifeTest, ExpiresInGameTimeFromItsRelease) {
    const LifeCase& c = GetParam();
    manager->lifeTime = c.lifeTime;
    manager->isPermanent = c.permanent;
    stroke({{0, 2}, {0.5f, 2}, {1, 2}});
    double released = engine.time.time;
    ASSERT_TRUE(strokeObject(0));
    EXPECT_TRUE(strokeObject(0)->getComponent<DestroyPath>()->canDestroy);

    engine.time.timeScale = 0;
    // Longer than the 3 s life, so a countdown in real time would have removed the stroke here.
    runFor(5);
    EXPECT_TRUE(strokeObject(0)) << "no game time passed";
    engine.time.timeScale = 1;

    // 2.9 s and then 0.15 s put the two checks on either side of 3 s. The tolerance of 0.02 covers
    // one frame of 1/60 s.
    runFor(2.9);
    EXPECT_NEAR(engine.time.time - released, 2.9, 0.02);
    EXPECT_TRUE(strokeObject(0));
    runFor(0.15);
    EXPECT_EQ(strokeObject(0) == nullptr, c.expires);
}

INSTANTIATE_TEST_SUITE_P(Lives, StrokeLifeTest,
                         ::testing::Values(LifeCase{3, false, true}, LifeCase{3, true, false},
                                           LifeCase{0, false, false}));

// The first stroke is 3.5 s old at the first check but only 1.5 s past its release, so it stays.
// At the second check it is 3.1 s past its release and gone; had the second release restarted its
// countdown, only 1.6 s would have counted.
TEST_F(DrawingTest, OnlyTheNewestStrokeStartsItsCountdownAtARelease) {
    manager->lifeTime = 3;
    down({0, 2});
    move({0.5f, 2});
    runFor(2);  // held down: nothing counts yet
    up({0.5f, 2});
    runFor(1.5);
    EXPECT_TRUE(strokeObject(0)) << "counts from its release, not from its creation";
    stroke({{0, -2}, {0.5f, -2}});
    runFor(1.6);
    EXPECT_FALSE(strokeObject(0)) << "3 s after its own release";
    ASSERT_TRUE(strokeObject(1));
    EXPECT_GT(strokeObject(1)->getComponent<DestroyPath>()->destroyCounter, 1.0f);
}

TEST_F(DrawingTest, HintLineRunsThroughEachActiveMarkerOnce) {
    GameObject* hint = scene().createObject("Hint0");
    hint->setPosition({1, 1, 0});
    auto* line = hint->addComponent<LineRenderer>();
    auto* draw = hint->addComponent<DrawObj>();
    draw->line = line;
    struct Marker {
        Vec2 at;
        bool active;
    };
    // The hint stands at (1, 1), so the active markers lie at (1, 1), (2, 1), (1, 1) again and (2,
    // 2) in the world. All four are collected, but the repeated point enters the line once.
    const Marker markers[] = {
        {{0, 0}, true}, {{1, 0}, true}, {{0, 0}, true}, {{2, 2}, false}, {{1, 1}, true}};
    for (const Marker& m : markers) {
        GameObject* o = scene().createObject("Point", hint);
        o->setLocalPosition({m.at.x, m.at.y, 0});
        o->setActive(m.active);
    }
    std::string why;
    ASSERT_TRUE(invokeMethod(*draw, "Load", Json(), &why)) << why;

    EXPECT_EQ(draw->drawPoint.size(), 4u);  // the inactive marker is left out
    const std::vector<Vec3> want{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}};
    EXPECT_EQ(draw->pointsList, want);
    EXPECT_EQ(line->positions(), want);

    ASSERT_TRUE(invokeMethod(*draw, "Load", Json(), &why)) << why;
    EXPECT_EQ(line->positions(), want) << "loading again builds the same line";
}

TEST_F(DrawingTest, FreezeMovingKeepsItsBodyDynamicOnlyWhileTheOptionIsOn) {
    // The fixture does not link the two.
    controller->drawingManager = manager;
    GameObject* box = scene().createObject("Crate");
    box->addComponent<BoxCollider2D>();
    auto* body = box->addComponent<Rigidbody2D>();
    box->addComponent<FreezeMoving>();
    // A static flag, so a value left by another test would carry over.
    FreezeMoving::freeze = false;

    manager->freezeWhileDrawing = false;
    body->setBodyType(BodyType::Static);
    frame(2);
    EXPECT_EQ(body->bodyType(), BodyType::Static) << "the option off leaves the body alone";

    manager->freezeWhileDrawing = true;
    frame();
    EXPECT_EQ(body->bodyType(), BodyType::Dynamic);
    body->setBodyType(BodyType::Static);  // something else freezes it
    frame();
    EXPECT_EQ(body->bodyType(), BodyType::Dynamic);
}

TEST(SmoothDampTest, SettlesOnTheTargetWithoutOvershoot) {
    float x = 0, v = 0;
    float peak = 0;
    for (int i = 0; i < 120; ++i) {
        // The velocity v is updated by each call and must be passed on to the next. 120 frames are
        // 2 s, over 13 times the smoothing time.
        x = smoothDamp(x, 10, v, 0.15f, 1.0f / 60);
        peak = std::max(peak, x);
    }
    EXPECT_NEAR(x, 10, 1e-3f);
    EXPECT_LE(peak, 10.0f);
    // After a third of the smoothing time it is well on its way but not there.
    float y = 0, w = 0;
    // Three frames are 0.05 s, a third of 0.15 s.
    for (int i = 0; i < 3; ++i) y = smoothDamp(y, 10, w, 0.15f, 1.0f / 60);
    EXPECT_GT(y, 0.5f);
    EXPECT_LT(y, 5.0f);
}

}  // namespace
}  // namespace ink::drawtest
