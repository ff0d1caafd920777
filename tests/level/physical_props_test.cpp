/*
 * Checks the level's physical props (breakables, fans, springs, see-saws and falling objects)
 * against what touches them. Most tests build a prop, set the game state and the prop's canActive,
 * then call its collision or trigger handler directly with the touching object, so no real contact
 * has to be arranged. The effect is read from counters, animations and flags, or from a body's
 * velocity after step(). Game and level objects are shared by the rows of a test, so rows set the
 * state they depend on or build on the row before.
 */
#include <gtest/gtest.h>

#include <string>

#include "level/boucing_obj.h"
#include "level/break_obj.h"
#include "level/bullet_obj.h"
#include "level/down_obj.h"
#include "level/fan_obj.h"
#include "level/play_fixture.h"
#include "level/protector.h"
#include "level/see_saw_obj.h"
#include "platform/animation/skeleton_animation.h"

namespace ink {
namespace {

class PropTest : public PlayTest {
  protected:
    // Load errors are reported without ending the test, and the result is null if there is no root
    // or instantiation fails. Callers that go on to use the object directly assert on it first.
    GameObject* place(const std::string& path, Vec2 at = {}) {
        const LoadResult& r = engine.resources.loadTemplate(path);
        for (auto& e : r.errors) ADD_FAILURE() << e;
        return r.root ? instantiate(*r.root, engine.scene(), Vec3{at}, Vec3{}) : nullptr;
    }
    Protector* hero(Vec2 at = {}) {
        GameObject* o = place("Objects/Protector", at);
        return o ? o->getComponent<Protector>() : nullptr;
    }
    // One 0.02 s physics step, so a force added now shows in the velocity.
    void step() { engine.frame(0.02f); }
};

void expectVec(Vec2 got, Vec2 want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST_F(PropTest, RockBreakableCracksThenBreaksAndWinsWhateverTheLevelCounts) {
    GameObject* o = place("Objects/BreakableByRock");
    ASSERT_TRUE(o);
    auto* b = o->getComponent<BreakObj>();
    ASSERT_TRUE(b && b->sa && b->killByRock);
    // Two counters share a name: this one holds the hits left on this object, while
    // level->countBreak holds the breakables left in the level.
    b->countBreak = 3;
    b->ActiveMe();
    level->countBreak = 5;  // other breakables in the level do not hold this goal back
    Protector* friendOfIt = hero({3, 0});
    b->myProtector = friendOfIt;

    auto* rock = levelObject<ObjectController>("Rock", TYPE::ROCK);
    rock->disableWhenWin = true;
    struct Hit {
        const char* by;
        STATE state;
        int left;
        const char* animation;
        bool win;
    };
    // The rows build on each other: the first two must leave all 3 hits, and the next three use
    // them up. The intermediate animation is named after the hits left, so 2 gives "Nut2" and 1
    // gives "Nut1".
    const Hit hits[] = {
        {"Crate", STATE::PLAY, 3, "idle", false},  // not a rock or a projectile
        {"Rock", STATE::BEGIN, 3, "idle", false},  // not playing yet
        {"Rock", STATE::PLAY, 2, "Nut2", false},  {"BulletArrow(Clone)", STATE::PLAY, 1, "Nut1", false},
        {"Rock", STATE::PLAY, 0, "break", true},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(std::string(h.by) + " leaves " + std::to_string(h.left));
        game->state = h.state;
        // The rock is one and the same object in each of its rows, so that its disappearance can
        // be checked at the end. The arrow is a bare object, so its name alone marks it as a
        // projectile.
        GameObject* by = std::string(h.by) == "Rock" ? rock->gameObject() : engine.scene().createObject(h.by);
        by->setActive(true);
        b->onCollisionEnter(from(*by));
        EXPECT_EQ(b->countBreak, h.left);
        EXPECT_EQ(b->sa->currentAnimationName(), h.animation);
        EXPECT_EQ(level->typeTime, h.win ? TYPETIME::ENDTIMEWIN : TYPETIME::ENDTIMEKILL);
    }
    EXPECT_FALSE(b->collider->enabled());
    EXPECT_FALSE(rock->gameObject()->activeSelf());  // the rock that did it is spent
    // This goal wins by itself and leaves the level's count alone, unlike the breakables hit by a
    // drawn body below.
    EXPECT_EQ(level->countBreak, 5);
    EXPECT_EQ(friendOfIt->sa->currentAnimationName(), friendOfIt->nameWin);
}

TEST_F(PropTest, DrawnBodyBreakablesByFlag) {
    struct Case {
        const char* name;
        bool drag, notwin, detectDraw, portal;
        int hitsNeeded, levelCount;
        // after one hit
        int hitsLeft, levelLeft;
        const char* animation;
        bool win, strokeShown, objectShown;
    };
    // A break takes one from the level's count, and the win comes when that reaches 0: with a
    // count of 2, one break leaves 1 and no win. A hit that only cracks, as with 2 hits needed,
    // leaves the level's count as it was.
    const Case cases[] = {
        {"one hit breaks the last one", false, false, false, false, 1, 1, 0, 0, "break", true, false, true},
        {"one of two counted", false, false, false, false, 1, 2, 0, 1, "break", false, false, true},
        {"cracks first", false, false, false, false, 2, 1, 1, 1, "Nut1", false, false, true},
        {"drag keeps the stroke", true, false, false, false, 1, 1, 0, 0, "break", true, true, true},
        {"notwin vanishes and counts for nothing", false, true, false, false, 0, 1, 0, 1, "idle", false,
         false, false},
        {"detectDraw without a portal uses up a hit", false, false, true, false, 1, 1, 0, 1, "idle", false,
         false, true},
        {"detectDraw after a portal", false, false, true, true, 1, 1, 0, 0, "break", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A win in the previous row leaves ENDTIMEWIN in the shared level, which would make a
        // later row look won.
        level->typeTime = TYPETIME::ENDTIMEKILL;
        level->countBreak = c.levelCount;
        GameObject* o = place("Objects/Breakable");
        ASSERT_TRUE(o);
        auto* b = o->getComponent<BreakObj>();
        ASSERT_TRUE(b && b->sa);
        // Stands in the scene on its own and not under the breakable, so its active flag changes
        // only if the breakable switches it through points.
        GameObject* shard = engine.scene().createObject("Shine");
        b->points = {shard};
        b->drag = c.drag;
        b->notwin = c.notwin;
        b->detectDraw = c.detectDraw;
        b->countBreak = c.hitsNeeded;
        b->ActiveMe();
        GameObject& stroke = *drawnBody({}, false, c.portal)->gameObject();
        b->onCollisionEnter(from(stroke));
        EXPECT_EQ(b->countBreak, c.hitsLeft);
        EXPECT_EQ(level->countBreak, c.levelLeft);
        EXPECT_EQ(b->sa->currentAnimationName(), c.animation);
        EXPECT_EQ(level->typeTime, c.win ? TYPETIME::ENDTIMEWIN : TYPETIME::ENDTIMEKILL);
        EXPECT_EQ(stroke.activeSelf(), c.strokeShown);
        EXPECT_EQ(o->activeSelf(), c.objectShown);
        // The shard and the collider go only with a real break. In the notwin row the whole object
        // is hidden, yet the collider's own flag and the separate shard stay on.
        bool broken = std::string(c.animation) == "break";
        EXPECT_EQ(b->collider->enabled(), !broken);
        EXPECT_EQ(shard->activeSelf(), !broken);
    }
}

TEST_F(PropTest, DrawnBodyBreakablesIgnoreWhatIsNotAFinishedStrokeInPlay) {
    struct Case {
        const char* name;
        STATE state;
        bool canActive;
        int layer;
    };
    // Each row spoils exactly one condition: the state, canActive or the layer. With all three
    // right, the touch would count as a hit.
    for (Case c : {Case{"before play", STATE::BEGIN, true, ident::kLayerDrawing},
                   Case{"after the result", STATE::RESULT, true, ident::kLayerDrawing},
                   Case{"not armed", STATE::PLAY, false, ident::kLayerDrawing},
                   Case{"a rock", STATE::PLAY, true, 0}}) {
        SCOPED_TRACE(c.name);
        game->state = c.state;
        level->countBreak = 1;
        // A bare BreakObj without the loaded art is enough, because a refused touch must change
        // nothing.
        auto* b = levelObject<BreakObj>("Glass", TYPE::BREAK, c.canActive);
        GameObject& stroke = *drawnBody()->gameObject();
        stroke.setLayer(c.layer);
        b->onCollisionEnter(from(stroke));
        EXPECT_EQ(level->countBreak, 1);
        EXPECT_TRUE(stroke.activeSelf());
        EXPECT_TRUE(b->gameObject()->activeSelf());
    }
}

TEST_F(PropTest, FansPushByTheirWorldDirectionAndSwitchGravityOffByTarget) {
    enum Target { kProtector, kObject, kStroke };
    using DIR = FanObj::DIR;
    struct Case {
        const char* name;
        DIR dir;
        Target target;
        Vec2 push;
        bool gravityOff;
    };
    // The push does not depend on the target, but gravity does. Of the directions listed, a
    // protector keeps its gravity only to the right, and so does a crate, while a stroke loses it
    // only when blown upwards.
    const Case cases[] = {
        {"up lifts a protector", DIR::UP, kProtector, {0, 8}, true},
        {"down carries a protector", DIR::DOWN, kProtector, {0, -8}, true},
        {"left carries a protector", DIR::LEFT, kProtector, {-8, 0}, true},
        {"right lets a protector fall", DIR::RIGHT, kProtector, {8, 0}, false},
        {"left carries a crate", DIR::LEFT, kObject, {-8, 0}, true},
        {"right lets a crate fall", DIR::RIGHT, kObject, {8, 0}, false},
        {"up lifts the stroke", DIR::UP, kStroke, {0, 8}, true},
        {"down lets the stroke fall", DIR::DOWN, kStroke, {0, -8}, false},
        {"left lets the stroke fall", DIR::LEFT, kStroke, {-8, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* fan = levelObject<FanObj>("Fan", TYPE::FAN);
        fan->dir = c.dir;
        // If the push followed the object's rotation, a quarter turn would send the "up" row's (0,
        // 8) to (-8, 0).
        fan->gameObject()->setEulerAngles({0, 0, 90});  // the art's turn does not steer the wind
        auto* wind = engine.scene().createObject("Wind", fan->gameObject())->addComponent<FanDir>();
        wind->myFan = fan;

        Rigidbody2D* body = nullptr;
        GameObject* entering = nullptr;
        ObjectController* crate = nullptr;
        DestroyPath* path = nullptr;
        // The difference of the two addresses is the row's index, so row 3 stands at x = 30. This
        // needs c to be a reference into cases; a copy would have an unrelated address.
        Vec2 at{10.0f * static_cast<float>(&c - cases), 20};  // apart, so they never touch
        if (c.target == kProtector) {
            Protector* p = hero(at);
            // Being blown is opt-in for protectors and crates, so the flag is set before anything
            // enters. A stroke needs no such flag.
            p->canDectectFan = true;
            body = p->rid.get();
            entering = p->box->gameObject();
        } else if (c.target == kObject) {
            crate = levelObject<ObjectController>("Crate", TYPE::ROCK);
            crate->canDectectFan = true;
            crate->gameObject()->setPosition(Vec3{at});
            body = crate->rid.get();
            // The part that enters is a bare child without a controller, so the fan has to find
            // the crate through the parent.
            entering = engine.scene().createObject("Hit", crate->gameObject());
        } else {
            path = drawnBody(at);
            entering = path->gameObject();
            body = entering->getComponent<Rigidbody2D>();
        }
        // Fixed values replace whatever the object came with, so that a push of 8 on mass 1 reads
        // as exactly 8 units per second.
        body->setGravityScale(1);
        body->setMass(1);
        wind->onTriggerEnter(from(*entering));
        EXPECT_FLOAT_EQ(body->gravityScale(), c.gravityOff ? 0 : 1);
        step();
        // A body that keeps its gravity also gains -0.196 in the one step. The tolerance of 0.01
        // is far below that, so the check tells the two outcomes apart: a protector blown right
        // ends at (8, -0.196).
        Vec2 gravity{0, c.gravityOff ? 0 : -9.81f * 0.02f};
        expectVec(body->velocity(), c.push + gravity, 0.01f);
        if (crate) {
            EXPECT_FALSE(crate->canActive);  // blown away, out of play
        }
        if (path) {
            EXPECT_TRUE(path->fan);
        }
        // Everything stops again after the push.
        body->setGravityScale(0);
        body->setVelocity({});
        body->setConstraints(RigidbodyConstraints2D::FreezeAll);
    }
}

TEST_F(PropTest, FansLeaveAloneWhatTheyMayNotPush) {
    // Starts switched off; the rows below turn it on wherever something else is meant to block the
    // push.
    auto* fan = levelObject<FanObj>("Fan", TYPE::FAN, false);
    auto* wind = engine.scene().createObject("Wind", fan->gameObject())->addComponent<FanDir>();
    wind->myFan = fan;
    Protector* p = hero();
    p->canDectectFan = true;
    // Must be 1 beforehand, because an unchanged scale is the sign that the fan did nothing.
    p->rid->setGravityScale(1);
    struct Case {
        const char* name;
        bool fanOn, detects;
        STATE state;
    };
    for (Case c :
         {Case{"fan off", false, true, STATE::PLAY}, Case{"protector not blowable", true, false, STATE::PLAY},
          Case{"before play", true, true, STATE::BEGIN},
          Case{"after the result", true, true, STATE::RESULT}}) {
        SCOPED_TRACE(c.name);
        fan->canActive = c.fanOn;
        p->canDectectFan = c.detects;
        game->state = c.state;
        wind->onTriggerEnter(from(*p->box->gameObject()));
        EXPECT_FLOAT_EQ(p->rid->gravityScale(), 1);
    }
    // A stroke in the wind outside play keeps its mark off too.
    DestroyPath* path = drawnBody();
    // The fan is still on and the state still RESULT from the last row, so the state alone is what
    // holds the wind back here.
    wind->onTriggerEnter(from(*path->gameObject()));
    EXPECT_FALSE(path->fan);
}

TEST_F(PropTest, InkInTheWindMakesTheShooterFireItsProjectile) {
    auto* fan = levelObject<FanObj>("Fan", TYPE::FAN);
    // Static bodies keep the fan and the shooter from falling during the 0.4 s run, so the shot
    // leaves from a known place.
    fan->rid->setBodyType(BodyType::Static);
    auto* wind = engine.scene().createObject("Wind", fan->gameObject())->addComponent<FanDir>();
    wind->myFan = fan;
    Protector* shooter = hero({0, 10});
    shooter->rid->setBodyType(BodyType::Static);
    const LoadResult& arrow = engine.resources.loadTemplate("Objects/Arrow");
    ASSERT_TRUE(arrow.root);
    // The loaded arrow serves as a template; the shot checked below is a separate object, taken
    // from bulletTemp.
    shooter->bullet = arrow.root->getComponent<BulletObj>();
    shooter->spawnPoint->setEulerAngles({0, 0, -90});  // aims to the right
    // Called after the projectile and the aim are set, and before the wind can trigger a shot.
    shooter->OnStart();
    wind->protector = shooter;

    // The stroke is placed well away from the shooter at (0, 10). It does not touch the shooter:
    // entering the wind is what triggers the shot, through the wind's protector link.
    wind->onTriggerEnter(from(*drawnBody({5, 5})->gameObject()));
    EXPECT_EQ(shooter->sa->currentAnimationName(), "Shoot");
    engine.runFor(0.4);  // the shot leaves on the animation's "Shoot" event
    // The cast also proves that the copy kept its projectile type; it gives null for a missing or
    // different object.
    auto* shot = dynamic_cast<BulletObj*>(shooter->bulletTemp.get());
    ASSERT_TRUE(shot);
    // The shot must arrive armed and tagged as a hazard without anyone activating it from here.
    EXPECT_TRUE(shot->canActive);
    EXPECT_EQ(shot->gameObject()->tag, "Collision");
    EXPECT_NEAR(shot->rid->velocity().x, shot->speedMove, 1e-3f);
    // The shot leaves clear of the shooter: it neither drops nor kills the one who fired it.
    EXPECT_NEAR(shot->rid->velocity().y, 0, 1e-3f);
    EXPECT_EQ(game->state, STATE::PLAY);
}

TEST_F(PropTest, BouncersKickByWhatEnters) {
    enum Target { kProtector, kStroke, kBlownStroke, kChildOfBody };
    struct Case {
        const char* name;
        Target target;
        bool afterFan;
        STATE state;
        bool canActive;
        Vec2 velocity;  // after one step, the entering body started at (1, -3) without gravity
    };
    // The kick adds 4 upwards at mass 1. A protector or rock goes from (1, -3) to (1, 1), while a
    // stroke is first brought to rest and so ends at (0, 4). Rows where the spring must do nothing
    // keep (1, -3).
    const Case cases[] = {
        {"protector keeps its velocity", kProtector, false, STATE::PLAY, true, {1, 1}},
        {"stroke is stopped first", kStroke, false, STATE::PLAY, true, {0, 4}},
        {"stroke not blown", kStroke, true, STATE::PLAY, true, {1, -3}},
        {"stroke blown", kBlownStroke, true, STATE::PLAY, true, {0, 4}},
        {"rock by its hit box", kChildOfBody, false, STATE::PLAY, true, {1, 1}},
        {"spring not set", kProtector, false, STATE::PLAY, false, {1, -3}},
        {"before play", kStroke, false, STATE::BEGIN, true, {1, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->state = c.state;
        GameObject* springObject = engine.scene().createObject("Spring");
        auto* spring = springObject->addComponent<BoucingObj>();
        spring->type = TYPE::BOUCING;
        spring->canActive = c.canActive;
        // Makes the spring ignore strokes that no fan has blown; the two rows that set it differ
        // only in that.
        spring->boucingAfterFan = c.afterFan;

        Vec2 at{10.0f * static_cast<float>(&c - cases), 30};
        Rigidbody2D* body = nullptr;
        GameObject* entering = nullptr;
        if (c.target == kProtector) {
            Protector* p = hero(at);
            body = p->rid.get();
            entering = p->box->gameObject();
        } else if (c.target == kChildOfBody) {
            auto* rock = levelObject<ObjectController>("Rock", TYPE::ROCK);
            rock->gameObject()->setPosition(Vec3{at});
            body = rock->rid.get();
            // As with the fans, a bare child enters and the kick has to reach the body on its
            // parent.
            entering = engine.scene().createObject("RockHit", rock->gameObject());
        } else {
            entering = drawnBody(at, c.target == kBlownStroke)->gameObject();
            body = entering->getComponent<Rigidbody2D>();
        }
        // Without gravity the step adds nothing of its own, so the velocity afterwards is the
        // start velocity plus the kick.
        body->setGravityScale(0);
        body->setMass(1);
        body->setVelocity({1, -3});
        spring->onTriggerEnter(from(*entering));
        step();
        expectVec(body->velocity(), c.velocity, 0.01f);
        // Stops the body for good, so it cannot drift into the rows that follow, which stand 10
        // units apart.
        body->setConstraints(RigidbodyConstraints2D::FreezeAll);
    }
}

TEST_F(PropTest, SeeSawHingesByKind) {
    struct Case {
        TYPE kind;
        bool hingeAfterStart;  // the held kind is let go only when the level comes alive
        float gravityAfter;    // 0: untouched
        bool boardTagged, rootTagged;
    };
    // Only the first kind is held, with its hinge off between OnStart() and ActiveMe(). The STATIC
    // row is the control: it goes through the same calls and must come out without tag, layer or
    // gravity changes.
    const Case cases[] = {
        {TYPE::SEESAWTYPE1, false, 1, true, true},
        {TYPE::SEESAWTYPE2, true, 0, false, true},
        {TYPE::SEESAWTYPE3, true, 1, false, true},
        {TYPE::STATIC, true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumNames(c.kind)[static_cast<size_t>(c.kind)]);
        GameObject* root = engine.scene().createObject("SeeSaw");
        // Any layer other than 0 would do: the check after activation needs to see the root move
        // to layer 0.
        root->setLayer(10);
        auto* seesaw = root->addComponent<SeeSawObj>();
        seesaw->type = c.kind;
        seesaw->rid = root->addComponent<Rigidbody2D>();
        // Starts at 0 so that a later 1 can only come from the see-saw. No frame is run in this
        // test, so the see-saws stacked at the origin do not collide.
        seesaw->rid->setGravityScale(0);
        seesaw->hinge = root->addComponent<HingeJoint2D>();
        seesaw->collider = root->addComponent<CircleCollider2D>();
        GameObject* plank = engine.scene().createObject("Plank", root);
        plank->setLayer(10);
        seesaw->board = plank->addComponent<BoxCollider2D>();

        // OnStart() has to come first, since the held kind's hinge is switched off there and must
        // be seen off before ActiveMe() turns it on.
        seesaw->OnStart();
        EXPECT_EQ(seesaw->hinge->enabled(), c.hingeAfterStart);
        seesaw->ActiveMe();
        EXPECT_TRUE(seesaw->hinge->enabled());
        EXPECT_FLOAT_EQ(seesaw->rid->gravityScale(), c.gravityAfter);
        EXPECT_EQ(root->tag == "Collision", c.rootTagged);
        EXPECT_EQ(root->layer() == 0, c.rootTagged);
        EXPECT_EQ(plank->tag == "Collision", c.boardTagged);
    }
}

TEST_F(PropTest, FallingObjectsDropForTheFinishedStrokeInAnyState) {
    struct Case {
        const char* name;
        STATE state;
        bool canActive;
        int layer;
        bool falls;
    };
    // The three states all let the object fall, unlike breakables, fans and springs, which react
    // only during PLAY. What still matters is canActive and the layer of the finished stroke.
    const Case cases[] = {
        {"during play", STATE::PLAY, true, ident::kLayerDrawing, true},
        {"before play", STATE::BEGIN, true, ident::kLayerDrawing, true},
        {"after the result", STATE::RESULT, true, ident::kLayerDrawing, true},
        {"never set to fall", STATE::PLAY, false, ident::kLayerDrawing, false},
        {"a stroke still being drawn", STATE::PLAY, true, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->state = c.state;
        auto* down = levelObject<DownObj>("Icicle", TYPE::DOWWHENDETECTDRAW, c.canActive);
        // Hangs without gravity at first, so the scale reads 2 after a fall was triggered and
        // stays 0 otherwise.
        down->rid->setGravityScale(0);
        down->gravityWhenActive = 2;
        down->ActiveMe();  // marks, but does not arm
        // An object that was not set to fall must stay that way after activation, or the fourth
        // row would drop.
        EXPECT_EQ(down->canActive, c.canActive);
        GameObject& stroke = *drawnBody()->gameObject();
        // Replaces the layer drawnBody() gave the stroke, so that a stroke still in progress can
        // be imitated with the same body.
        stroke.setLayer(c.layer);
        down->onCollisionEnter(from(stroke));
        EXPECT_FLOAT_EQ(down->rid->gravityScale(), c.falls ? 2 : 0);
    }
}

}  // namespace
}  // namespace ink
