/*
 * Runs an ObjectFollowPath and the saw it drives in a stepped engine, and checks route following,
 * activation by the level, circling and stopping. follower() builds the pair and leaves the saw's
 * body in the shared body pointer, which the tests read after stepping frames. Route tests pass
 * points; circling tests pass an empty route, then set typeMove and the centre before they start
 * the follower. Looped cases share one scene, so a finished pair is switched off before the next
 * one is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "level/level_controller.h"
#include "level/level_object_fixture.h"
#include "level/object_controller.h"
#include "level/object_follow_path.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace ink {
namespace {

using TYPEMOVE = ObjectFollowPath::TYPEMOVE;

// A follower at the origin driving a kinematic saw that starts left of the route.
class FollowPathTest : public LevelObjectTest {
  protected:
    // Overwrites body with the new saw's body, so a test that still needs an earlier saw must keep
    // its own way to it. The default start is one unit left of a route that begins at the origin,
    // so point 0 is reached by moving. The saw is not a child of the follower: moving the follower
    // later shifts the centre and leaves the saw in place.
    ObjectFollowPath* follower(const std::vector<Vec2>& route, bool loop, Vec2 sawAt = {-1, 0}) {
        GameObject* f = engine.scene().createObject("FollowPath");
        GameObject* saw = engine.scene().createObject("SawFollowPath");
        saw->setPosition(Vec3(sawAt));
        body = saw->addComponent<Rigidbody2D>();
        body->setBodyType(BodyType::Kinematic);
        saw->addComponent<CircleCollider2D>();
        auto* oc = saw->addComponent<ObjectChildOfObjectFollowPath>();
        oc->rid = body;
        oc->type = ObjectController::TYPE::STATICLOSE;
        GameObject* all = engine.scene().createObject("AllPoint", f);
        // Appended: GCC 12 at -O3 warns -Wrestrict (falsely) on "P" + std::to_string(i).
        for (size_t i = 0; i < route.size(); ++i)
            engine.scene()
                .createObject(std::string("P").append(std::to_string(i)), all)
                ->setPosition(Vec3(route[i]));
        auto* path = f->addComponent<ObjectFollowPath>();
        path->objectController = oc;
        path->allPoint = all;
        path->loop = loop;
        path->speedMove = 2;
        path->dontactiveagain = false;
        oc->myObjectFollowPath = path;
        // Runs once the points, both links and the speed are set. What a test changes afterwards,
        // such as typeMove or the follower's position, has to take effect when the follower is
        // started.
        path->Load();
        return path;
    }

    // The route points the saw stands on, in the order it reaches them.
    std::vector<int> visits(ObjectFollowPath& path, const std::vector<Vec2>& route, int frames) {
        std::vector<int> seen;
        for (int i = 0; i < frames; ++i) {
            // At speed 2 a 0.25 s frame covers 0.5 units, so a leg of one unit ends exactly on a
            // frame and the equality test below can see the point. A saw resting on a point is
            // listed once.
            engine.frame(0.25f);
            for (size_t p = 0; p < route.size(); ++p)
                if (body->position() == route[p] && (seen.empty() || seen.back() != int(p)))
                    seen.push_back(int(p));
        }
        (void)path;
        return seen;
    }

    Rigidbody2D* body = nullptr;
};

TEST_F(FollowPathTest, RoutesStopAtTheEndOrTurnBack) {
    struct Case {
        const char* name;
        std::vector<Vec2> route;
        bool loop;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"no loop stops at the last point", {{0, 0}, {1, 0}, {1, 1}}, false, {0, 1, 2}},
        {"loop of three turns back", {{0, 0}, {1, 0}, {1, 1}}, true, {0, 1, 2, 1, 0, 1, 2}},
        {"loop of two alternates", {{0, 0}, {1, 0}}, true, {0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectFollowPath* path = follower(c.route, c.loop);
        path->Active();
        std::vector<int> seen = visits(*path, c.route, 28);
        // Only shortens the list. Growing it would pad with 0, a valid point index, so {0, 1, 0,
        // 1} would wrongly match the two-point loop's {0, 1, 0, 1, 0}.
        seen.resize(std::min(seen.size(), c.expected.size()));
        EXPECT_EQ(seen, c.expected);
        // The trimming above would hide a move past the end, so the stop is checked through the
        // flag and the final position as well.
        if (!c.loop) {
            EXPECT_FALSE(path->canActive);
            EXPECT_EQ(body->position(), c.route.back()) << "it stays at its last point";
        }
        path->gameObject()->setActive(false);
        body->gameObject()->setActive(false);
    }
}

TEST_F(FollowPathTest, ActivationStartsAWaitingFollowerOnceAndArmsItsHazard) {
    auto* level = engine.scene().createObject("Level")->addComponent<LevelController>();
    ObjectFollowPath* path = follower({{0, 0}, {4, 0}}, false);
    level->objectFollowPaths.emplace_back(path);
    level->ActiveAllObject();
    ASSERT_TRUE(path->canActive);
    EXPECT_EQ(path->objectController->gameObject()->layer(), 0) << "the hazard joins the living level";
    EXPECT_EQ(path->objectController->gameObject()->tag, "Collision");

    // Half a unit at most, from (-1, 0) towards (0, 0), so the saw is stopped in the middle of a
    // leg and not at a point where it might have paused anyway.
    engine.frame(0.25f);
    path->objectController->StopFollowPath();  // as when the saw has just killed a protector
    Vec2 stoppedAt = body->position();
    engine.frame(0.25f);
    EXPECT_EQ(body->position(), stoppedAt);

    // From here body refers to this second saw. The same level activates again, now with a
    // follower whose dontactiveagain is set before the call.
    ObjectFollowPath* selfStarting = follower({{0, 0}, {4, 0}}, false);
    selfStarting->dontactiveagain = true;
    level->objectFollowPaths.emplace_back(selfStarting);
    level->ActiveAllObject();
    EXPECT_FALSE(selfStarting->canActive) << "the stroke does not start a follower that starts by itself";
}

TEST_F(FollowPathTest, RotatingFollowerCirclesItsOwnPositionClockwise) {
    struct Case {
        const char* name;
        bool fromTemplate;  // moves from the level's start, or started by the stroke
    };
    for (const Case c : {Case{"moving from the start", true}, Case{"started by the stroke", false}}) {
        SCOPED_TRACE(c.name);
        ObjectFollowPath* path = follower({}, false, {3, 1});
        path->typeMove = TYPEMOVE::ROTATE;
        // Puts the centre one unit left of the saw, which gives a ring of radius 1. It must come
        // before the start, since originPos is expected to hold this position right afterwards.
        path->gameObject()->setPosition({2, 1, 0});
        if (c.fromTemplate) {
            path->canActive = true;
            path->OnStart();
            EXPECT_TRUE(path->dontactiveagain);
        } else {
            path->Active();
        }
        EXPECT_EQ(path->originPos, (Vec2{2, 1}));
        engine.frame(Time::kFixedDeltaTime);
        // Right of the centre, clockwise is straight down.
        EXPECT_NEAR(body->velocity().x, 0, 1e-4f);
        // The saw's offset from the centre is (1, 0), its clockwise tangent is (0, -1), and speed
        // 2 makes that (0, -2).
        EXPECT_NEAR(body->velocity().y, -2, 1e-4f);
        // 500 steps of 0.02 s are 10 s, or 20 units of travel; one turn is about 6.28 units, so
        // this is roughly 3.2 turns.
        for (int i = 0; i < 500; ++i) engine.frame(Time::kFixedDeltaTime);  // more than three turns
        EXPECT_NEAR(distance(body->position(), {2, 1}), 1, 0.01f) << "it circles rather than spirals out";
        path->gameObject()->setActive(false);
        body->gameObject()->setActive(false);
    }
}

// A frame may hold no physics step or several (a fast screen, a slow phone); the
// saw keeps to its ring either way.
TEST_F(FollowPathTest, RotatingFollowerKeepsItsRadiusWhateverTheFrameTime) {
    struct Case {
        const char* name;
        float frameTime;
    };
    for (const Case c : {Case{"60 Hz screen", 1.0f / 60}, Case{"slow phone, three steps a frame", 0.06f},
                         Case{"stalled frame, six steps", 0.12f}}) {
        SCOPED_TRACE(c.name);
        ObjectFollowPath* path = follower({}, false, {3, 1});
        path->typeMove = TYPEMOVE::ROTATE;
        path->gameObject()->setPosition({2, 1, 0});
        path->Active();
        float worst = 0;
        for (float t = 0; t < 10; t += c.frameTime) {  // about three turns
            engine.frame(c.frameTime);
            // Keeps the largest error over the run, so a drift that later corrects itself still
            // counts.
            worst = std::max(worst, std::abs(distance(body->position(), {2, 1}) - 1));
        }
        // With six steps a frame, a straight run of 0.24 units along the tangent ends at radius
        // 1.03, which is allowed. Without correction four such frames would reach about 1.11 and
        // fail.
        EXPECT_LT(worst, 0.1f) << "the saw strays from its ring";
        path->gameObject()->setActive(false);
        body->gameObject()->setActive(false);
    }
}

// The saw is kinematic: no joint holds it, so the result's freeze must take its velocity.
TEST_F(FollowPathTest, ResultStopsACirclingSawWhereItIs) {
    auto* level = engine.scene().createObject("Level")->addComponent<LevelController>();
    ObjectFollowPath* path = follower({}, false, {3, 1});
    path->typeMove = TYPEMOVE::ROTATE;
    path->gameObject()->setPosition({2, 1, 0});
    level->objectFollowPaths.emplace_back(path);
    level->ActiveAllObject();
    for (int i = 0; i < 10; ++i) engine.frame(Time::kFixedDeltaTime);
    level->OnWaitResult(true, false);
    const Vec2 stoppedAt = body->position();
    // One second more. A saw still circling at speed 2 would end up about 1.7 units from where it
    // was stopped.
    for (int i = 0; i < 50; ++i) engine.frame(Time::kFixedDeltaTime);
    EXPECT_LT(distance(body->position(), stoppedAt), 1e-4f);
}

}  // namespace
}  // namespace ink
