/*
 * Checks the two components that copy a template during play: ObjectSpawnOtherObject, which works
 * by frame time, and PlayAnimObj, which works by animation events. Both take the template from
 * myLink and leave their latest copy in bulllet. Most of the counting goes through CountedCopy,
 * whose static counter goes up when a copy is activated while its canActive is set; SetUp() resets
 * it and builds the inactive template. The last test loads a real dropper instead and watches
 * bulllet change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level_object_fixture.h"
#include "level/object_controller.h"
#include "level/object_spawners.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/core/scene.h"

namespace ink {
namespace {

// The copied template: counts the activations its copies receive.
class CountedCopy : public ObjectController {
  public:
    // Static because the copies are separate instances that the tests hold no pointers to.
    static inline int copies = 0;
    static void describe(ComponentFields& f) { ObjectController::describe(f); }
    // Does not call the base, so counting is all that activation does here. A copy counts only if
    // canActive is already true at the call, which makes the spawner's order of arming and
    // activating part of the test.
    void ActiveMe() override {
        if (canActive) ++copies;
    }
};

class SpawnerTest : public LevelObjectTest {
  protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        // A fatal assertion in the base SetUp() leaves only that function, so this one has to stop
        // by itself before it uses the engine.
        if (HasFatalFailure()) return;
        // The registry is a singleton that outlives a single test, so the type is added only if an
        // earlier test has not done so.
        if (!ComponentRegistry::instance().find("TestCountedCopy"))
            ComponentRegistry::instance().add<CountedCopy>("TestCountedCopy");
        CountedCopy::copies = 0;
        GameObject* t = engine.scene().createObject("RockTemplate");
        copyTemplate = t->addComponent<CountedCopy>();
        // The template must take no part in the scene itself; its copies have to be switched on by
        // whoever makes them.
        t->setActive(false);
    }

    // The route points start as children of the spawner, which stands at the origin. An empty
    // route gives a spawner that stays put and does not run out.
    ObjectSpawnOtherObject* spawner(float interval, const std::vector<Vec2>& route) {
        GameObject* o = engine.scene().createObject("Spawner");
        auto* s = o->addComponent<ObjectSpawnOtherObject>();
        s->type = ObjectController::TYPE::SPAWNOTHEROBJECT;
        s->myLink = copyTemplate;
        s->maxTimeSpawn = interval;
        s->speedMove = 2;
        for (size_t i = 0; i < route.size(); ++i) {
            GameObject* p = engine.scene().createObject("P" + std::to_string(i), o);
            p->setPosition(Vec3(route[i]));
            s->points.emplace_back(p);
        }
        return s;
    }

    CountedCopy* copyTemplate = nullptr;
};

TEST_F(SpawnerTest, SpawnsOnTheFirstFrameThenOncePerIntervalOfFrameTime) {
    struct Case {
        const char* name;
        float frameTime;
        int frames;
        int copies;
    };
    // The interval is 1 s in each row. In the last one, frames 2 and 3 add 3 s after the first
    // copy but bring only one copy each, since time beyond the interval is not carried over.
    const Case cases[] = {
        {"quarter-second frames", 0.25f, 9, 3},  // frames 1, 5 and 9
        {"half-second frames", 0.5f, 4, 2},      // frames 1 and 3
        {"a frame longer than the interval drops the overshoot", 1.5f, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedCopy::copies = 0;
        ObjectSpawnOtherObject* s = spawner(1, {});
        engine.frame(c.frameTime);
        EXPECT_EQ(CountedCopy::copies, 0) << "nothing before activation";
        s->ActiveMe();
        for (int i = 0; i < c.frames; ++i) engine.frame(c.frameTime);
        EXPECT_EQ(CountedCopy::copies, c.copies);
        EXPECT_TRUE(s->canActive) << "without a route it keeps going";
        // Switched off so that it adds nothing to the shared counter during the next case.
        s->gameObject()->setActive(false);
    }
}

TEST_F(SpawnerTest, StopsSpawningAtItsLastPointWhileTheRouteStaysPut) {
    // The interval is shorter than a 0.25 s frame, so a copy is due on each frame. The two legs
    // are 2 units long and take 1 s at speed 2; the other eight frames would reveal spawning after
    // arrival.
    ObjectSpawnOtherObject* s = spawner(0.2f, {{1, 0}, {1, 1}});
    s->ActiveMe();
    for (int i = 0; i < 12; ++i) engine.frame(0.25f);  // the route takes 4 frames
    EXPECT_FALSE(s->canActive);
    EXPECT_EQ(s->gameObject()->position().xy(), (Vec2{1, 1}));
    EXPECT_EQ(CountedCopy::copies, 4) << "one per frame until it arrived";
    // Had the point stayed a child, the spawner's move to (1, 1) would have carried it to (2, 1).
    EXPECT_EQ(s->points[0]->position().xy(), (Vec2{1, 0})) << "points were detached, not carried";
    ASSERT_TRUE(s->bulllet);
    EXPECT_TRUE(s->bulllet->gameObject()->activeSelf());
}

TEST_F(SpawnerTest, ShooterFiresOnEveryEventOnceArmed) {
    GameObject* o = engine.scene().createObject("Cannon");
    auto* shooter = o->addComponent<PlayAnimObj>();
    shooter->myLink = copyTemplate;
    shooter->ActiveMe();
    EXPECT_TRUE(shooter->canActive);
    shooter->EventFunc("Shoot");
    // The event name makes no difference: a second, arbitrary name fires as well.
    shooter->EventFunc("anything");
    EXPECT_EQ(CountedCopy::copies, 2);
    shooter->myLink = nullptr;
    shooter->EventFunc("Shoot");
    EXPECT_EQ(CountedCopy::copies, 2) << "no template, no copy";
}

TEST_F(SpawnerTest, ShippedDropperLetsGoOnePelletPerEventOfItsShootAnimation) {
    const LoadResult& r = engine.resources.loadTemplate("Objects/Dropper");
    for (auto& e : r.errors) ADD_FAILURE() << e;
    ASSERT_TRUE(r.root);
    GameObject* o = instantiate(*r.root, engine.scene(), Vec3{0, 2}, Vec3{});
    auto* dropper = o ? o->getComponent<PlayAnimObj>() : nullptr;
    ASSERT_TRUE(dropper);
    dropper->OnStart();
    for (int i = 0; i < 60; ++i) engine.frame(Time::kFixedDeltaTime);
    EXPECT_FALSE(dropper->bulllet) << "idle lets nothing go";
    dropper->ActiveMe();
    dropper->ActiveMe();  // a second activation does not restart the animation
    std::vector<Vec2> drops;
    for (int i = 0; i < 150; ++i) {
        // A drop is noticed by bulllet changing across a single frame, so its position is read in
        // the frame it appears.
        ObjectController* before = dropper->bulllet.get();
        engine.frame(Time::kFixedDeltaTime);
        if (dropper->bulllet && dropper->bulllet.get() != before)
            drops.push_back(dropper->bulllet->gameObject()->position().xy());
    }
    ASSERT_EQ(drops.size(), 3u);
    // The dropper stands at (0, 2), so its spawn point is 0.7 below. The tolerance is tight enough
    // to notice even one 0.02 s step of free fall, about 0.004 units.
    for (Vec2 at : drops) EXPECT_NEAR(distance(at, {0, 1.3f}), 0, 1e-4f) << "from the spawn point";
}

}  // namespace
}  // namespace ink
