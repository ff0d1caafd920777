/*
 * Tests projectiles, enemies and the goal triggers one at a time on an attempt held in PLAY,
 * unless a case changes the state. Projectiles are launched through OnStart or ActiveMe and judged
 * by velocity, direction and rotation, and two tests let physics run to see what happens after a
 * hit. Enemies and goals get contacts made by hand, and the outcome is read from the object itself
 * or from the shared level controller, where countEnemy falls and typeTime tells how the countdown
 * will end. Because level and game outlive a table row, the enemy and goal tables set the values
 * they depend on again for each row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "level/bullet_obj.h"
#include "level/enemy.h"
#include "level/goal_triggers.h"
#include "level/play_fixture.h"
#include "platform/animation/skeleton_animation.h"

namespace ink {
namespace {

using TYPEMOVE = BulletObj::TYPEMOVE;

class ProjectileTest : public PlayTest {
  protected:
    // Gravity is zeroed so that a launch can be read from the velocity with no fall mixed in.
    // Layer 10 differs from the 0 that activation gives, so the change can be seen. Direction and
    // speed keep their defaults unless a test sets them.
    BulletObj* bullet(TYPEMOVE move, bool canActive, bool dontActiveAgain = false) {
        auto* b = levelObject<BulletObj>("BulletArrow", TYPE::BULLET, canActive);
        b->typeMove = move;
        b->dontActiveAgain = dontActiveAgain;
        b->gravityWhenActive = 0;
        b->gameObject()->setLayer(10);
        return b;
    }
};

void expectVec(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
}

TEST_F(ProjectileTest, ArcLaunchScalesItsDirectionEachTimeItIsLaunched) {
    // Placed active: launched at the level's start and again when the stroke ends.
    BulletObj* twice = bullet(TYPEMOVE::PARABOl, true);
    // A launch writes its result back into dir, so the next one starts from the scaled value. The
    // numbers fit x becoming 2x - 0.02 and y becoming 2y: (-1, 1), then (-2.02, 2), then (-4.06,
    // 4).
    twice->OnStart();
    expectVec(twice->dir, {-2.02f, 2});
    expectVec(twice->rid->velocity(), {-2.02f, 2});
    twice->ActiveMe();
    expectVec(twice->dir, {-4.06f, 4});
    expectVec(twice->rid->velocity(), {-4.06f, 4});

    // Waiting: only the activation launches it.
    BulletObj* once = bullet(TYPEMOVE::PARABOl, false);
    // With canActive false, OnStart leaves dir unscaled as well as the body at rest; otherwise the
    // activation below would give (-4.06, 4).
    once->OnStart();
    expectVec(once->rid->velocity(), {0, 0});
    once->ActiveMe();
    expectVec(once->rid->velocity(), {-2.02f, 2});
    EXPECT_TRUE(once->canActive);
}

TEST_F(ProjectileTest, StraightShotsFlyAlongTheirUpDirection) {
    BulletObj* b = bullet(TYPEMOVE::MOVESTRAIGHT, false);
    b->speedMove = 3;
    b->gameObject()->setEulerAngles({0, 0, 90});  // nose to the left
    b->ActiveMe();
    expectVec(b->rid->velocity(), {-3, 0});
    expectVec(b->dir, {-1, 1});  // the arc direction is left alone
    // The tag matters to others: the contact handlers tested further down react to "Collision" and
    // ignore an "Untagged" object.
    EXPECT_EQ(b->gameObject()->tag, "Collision");
    EXPECT_EQ(b->gameObject()->layer(), 0);
}

TEST_F(ProjectileTest, DontActiveAgainKeepsALaunchedShotAsItIs) {
    struct Case {
        const char* name;
        TYPEMOVE move;
        const char* tag;
    };
    for (Case c : {Case{"arc is only marked", TYPEMOVE::PARABOl, "Collision"},
                   Case{"straight is untouched", TYPEMOVE::MOVESTRAIGHT, "Untagged"}}) {
        SCOPED_TRACE(c.name);
        BulletObj* b = bullet(c.move, true, true);
        // Values that a launch would overwrite: gravity would become 0, the arc's velocity (-2.02,
        // 2), and a straight shot's would follow its up direction.
        b->rid->setGravityScale(0.3f);
        b->rid->setVelocity({1, 1});
        b->ActiveMe();
        expectVec(b->rid->velocity(), {1, 1});
        expectVec(b->dir, {-1, 1});
        EXPECT_FLOAT_EQ(b->rid->gravityScale(), 0.3f);
        EXPECT_EQ(b->gameObject()->tag, c.tag);
    }
}

TEST_F(ProjectileTest, TheNoseFollowsTheArcAsSeenFromTheWorldOrigin) {
    BulletObj* b = bullet(TYPEMOVE::PARABOl, true);
    b->rid->setVelocity({0, 2});
    b->lateUpdate();
    // Straight up from the origin, the aim point lies on the y axis, so the angle is 90.
    EXPECT_NEAR(b->rid->rotation(), 90, 1e-3f);
    // Far from the origin the aim point is seen from there, not from the shot.
    b->rid->setPosition({-300, 0});
    b->rid->setVelocity({0, 2});
    b->lateUpdate();
    // The result fits an aim point 100 velocities ahead: (-300, 0) plus 100 times (0, 2) is (-300,
    // 200), which lies at 146.31 degrees from the origin. Seen from the shot itself it would be
    // 90.
    EXPECT_NEAR(b->rid->rotation(), 146.31f, 0.01f);
    // lookAt off, or a straight shot: nothing turns.
    b->lookAt = false;
    // Position and velocity still ask for 146.31 degrees, so an angle that stays 0 shows that the
    // switch stopped the turn.
    b->rid->setRotation(0);
    b->lateUpdate();
    EXPECT_NEAR(b->rid->rotation(), 0, 1e-3f);
}

// An arrow that has landed on a thin stroke must not swivel through it: at rest the nose
// turn would point it away from the origin, here into the roof leaning over the corner.
TEST_F(ProjectileTest, ALandedArcArrowStaysOnTheThinRoofItHit) {
    GameObject* floor = engine.scene().createObject("Floor");
    floor->setPosition({0, -4.45f, 0});
    floor->addComponent<BoxCollider2D>()->setSize({8, 1});
    GameObject* wall = engine.scene().createObject("Wall");
    wall->setPosition({3.45f, -2, 0});
    wall->addComponent<BoxCollider2D>()->setSize({0.4f, 4});
    // The roof is a thin box laid from foot to top: centre (1.95, -2.25), about 4.06 long, tilted
    // some 52 degrees. It closes off the corner between the floor's upper side at -3.95 and the
    // wall's left side at 3.25.
    const Vec2 foot{0.7f, -3.85f}, top{3.2f, -0.65f};
    const Vec2 along = normalized(top - foot);
    GameObject* roof = engine.scene().createObject("Roof");
    roof->setPosition(Vec3{(foot + top) * 0.5f});
    roof->setEulerAngles({0, 0, std::atan2(along.y, along.x) * 57.29578f});
    auto* roofBody = roof->addComponent<Rigidbody2D>();
    // Heavy, so that an arrow's knock hardly shifts it. The bullet flag asks for continuous
    // collision checks, which matter for a plate only 0.14 thick.
    roofBody->setMass(16);
    roofBody->setIsBullet(true);
    roof->addComponent<BoxCollider2D>()->setSize({length(top - foot), 0.14f});
    for (float from : {-2.6f, -2.4f, -2.2f, -2.0f}) {
        SCOPED_TRACE(from);
        BulletObj* b = bullet(TYPEMOVE::PARABOl, false);
        // The helper's circle gives way to a long, flat box, because swivelling through the roof
        // is a matter of the arrow's length; a circle would turn in place.
        b->collider->setEnabled(false);
        b->gameObject()->addComponent<BoxCollider2D>()->setSize({0.8f, 0.16f});
        b->gameObject()->setPosition({from, 0.85f, 0});
        // The helper set this to 0; without gravity the flight would not bend down onto the roof.
        b->gravityWhenActive = 1;
        b->dir = {0.71f, 1.596f};
        b->speedMove = 4;
        b->ActiveMe();
        engine.runFor(2.5);
        EXPECT_LT(b->rid->position().x, 1.5f);  // not in the corner under the roof
        // The roof serves all four flights, so a spent arrow is hidden before it can get in the
        // way of the next.
        b->gameObject()->setActive(false);
    }
}

// A portal sends a landed arrow off on a new flight, whose nose follows the arc again.
TEST_F(ProjectileTest, ALandedArcArrowSentOffAgainTurnsItsNoseAgain) {
    BulletObj* b = bullet(TYPEMOVE::PARABOl, true);
    // An empty contact is enough to count as a landing; the handler must cope with one that names
    // no object.
    b->onCollisionEnter(Collision2D{});
    b->rid->setRotation(0);
    b->rid->setVelocity({0, 2});
    b->lateUpdate();
    EXPECT_NEAR(b->rid->rotation(), 0, 1e-3f) << "landed: no turn";
    // NewFlight takes the landing back: the velocity that turned nothing a moment ago gives 90
    // degrees again.
    b->NewFlight();
    b->rid->setVelocity({0, 2});
    b->lateUpdate();
    EXPECT_NEAR(b->rid->rotation(), 90, 1e-3f);
}

TEST_F(ProjectileTest, AStraightShotDropsAfterItHitsAWallInAnyState) {
    game->state = STATE::BEGIN;  // the projectile has no state test
    GameObject* wall = engine.scene().createObject("Wall");
    wall->setPosition({3, 0, 0});
    wall->addComponent<BoxCollider2D>()->setSize({0.4f, 4});
    BulletObj* b = bullet(TYPEMOVE::MOVESTRAIGHT, false);
    b->gameObject()->setEulerAngles({0, 0, -90});  // nose to the right
    b->speedMove = 6;
    b->ActiveMe();
    // At speed 6 the shot covers 1.2 in this time, well short of the wall's face at 2.8. The next
    // half second would take it to 4.2, so the hit falls in between.
    engine.runFor(0.2);
    EXPECT_FLOAT_EQ(b->rid->gravityScale(), 0);  // still flying level
    engine.runFor(0.5);
    EXPECT_FLOAT_EQ(b->rid->gravityScale(), 1);
    // The hit comes before 0.47 s, which leaves over 0.2 s of falling, or about -2 and more.
    EXPECT_LT(b->rid->velocity().y, -1);
    EXPECT_LT(b->rid->position().x, 3);
}

class EnemyTest : public PlayTest {};

TEST_F(EnemyTest, OnlyAFanBlownStrokeDestroysEnemiesAndTheLastOneWins) {
    level->countEnemy = 2;
    auto* first = levelObject<Enemy>("EnemyBlob", TYPE::ENEMY);
    auto* second = levelObject<Enemy>("EnemyBlob2", TYPE::ENEMY);
    GameObject* shownOnDeath = engine.scene().createObject("Puff");
    shownOnDeath->setActive(false);
    // An enemy's points hold what its death reveals, so this one starts hidden.
    second->points.push_back(shownOnDeath);
    second->disableWhenLose = true;

    // A stroke that no fan has blown: the enemy must come through it with its collider still on.
    GameObject& plain = *drawnBody()->gameObject();
    first->onCollisionEnter(from(plain));
    EXPECT_EQ(level->countEnemy, 2);
    EXPECT_TRUE(first->collider->enabled());

    GameObject& blown = *drawnBody({}, true)->gameObject();
    first->onCollisionEnter(from(blown));
    EXPECT_EQ(level->countEnemy, 1);
    EXPECT_EQ(level->typeTime, TYPETIME::ENDTIMEKILL);
    EXPECT_FALSE(first->collider->enabled());
    EXPECT_FALSE(first->gameObject()->activeSelf());  // no skeleton: it vanishes
    EXPECT_TRUE(blown.activeSelf());

    // The same stroke strikes again, so what differs now is the enemy's own fields and that it is
    // the last one.
    second->onCollisionEnter(from(blown));
    EXPECT_EQ(level->countEnemy, 0);
    EXPECT_EQ(level->typeTime, TYPETIME::ENDTIMEWIN);
    EXPECT_TRUE(shownOnDeath->activeSelf());
    EXPECT_FALSE(blown.activeSelf());  // disableWhenLose hides the stroke that destroyed it
}

TEST_F(EnemyTest, WhatTheEnemyIgnores) {
    struct Case {
        const char* name;
        STATE state;
        bool canActive;
        int layer;
    };
    const Case cases[] = {
        {"before play", STATE::BEGIN, true, ident::kLayerDrawing},
        {"after the result", STATE::RESULT, true, ident::kLayerDrawing},
        {"not armed", STATE::PLAY, false, ident::kLayerDrawing},
        {"a stroke still being drawn", STATE::PLAY, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level->countEnemy = 1;
        game->state = c.state;
        auto* e = levelObject<Enemy>("Enemy", TYPE::ENEMY, c.canActive);
        // A fan-blown stroke would destroy an armed enemy in PLAY, so each row takes away one
        // other condition and nothing may happen.
        GameObject& stroke = *drawnBody({}, true)->gameObject();
        // Replaces the layer drawnBody gave it, which is what the last row is about.
        stroke.setLayer(c.layer);
        e->onCollisionEnter(from(stroke));
        EXPECT_EQ(level->countEnemy, 1);
        EXPECT_TRUE(e->gameObject()->activeSelf());
    }
}

TEST_F(EnemyTest, ADestroyedEnemyWithASkeletonPlaysItsShootAnimation) {
    level->countEnemy = 1;
    const LoadResult& r = engine.resources.loadTemplate("Objects/Enemy");
    // Load errors are reported one by one before the fatal check, so the log says why the template
    // is missing.
    for (auto& e : r.errors) ADD_FAILURE() << e;
    ASSERT_TRUE(r.root);
    GameObject* o = instantiate(*r.root, engine.scene(), Vec3{}, Vec3{});
    auto* enemy = o->getComponent<Enemy>();
    ASSERT_TRUE(enemy && enemy->sa);
    // An enemy that isn't armed ignores contacts, so it is activated before the hit.
    enemy->ActiveMe();
    enemy->onCollisionEnter(from(*drawnBody({}, true)->gameObject()));
    EXPECT_EQ(enemy->sa->currentAnimationName(), enemy->nameShoot);
    // Unlike the enemy without a skeleton, it has to stay visible or the animation could not be
    // seen.
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(level->typeTime, TYPETIME::ENDTIMEWIN);
}

class GoalTriggerTest : public PlayTest {};

TEST_F(GoalTriggerTest, XObjectVanishesOnlyForLethalHazardsDuringPlay) {
    struct Case {
        const char* hazard;
        const char* tag;
        bool loseObj;
        STATE state;
        bool vanishes;
    };
    const Case cases[] = {
        {"Rock", "Collision", true, STATE::PLAY, true},
        {"EnemyBlob", "Collision", true, STATE::PLAY, true},
        {"BulletArrow", "Collision", true, STATE::PLAY, true},
        {"Rock", "Collision", false, STATE::PLAY, false},
        {"Rock", "Untagged", true, STATE::PLAY, false},
        {"Rock", "Collision", true, STATE::BEGIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hazard) + " " + c.tag + (c.loseObj ? " lethal" : " harmless"));
        game->state = c.state;
        auto* x = engine.scene().createObject("Flower")->addComponent<XObject>();
        // The type is ROCK in every row, so the enemy and arrow rows differ from the rock in name
        // alone.
        auto* hazard = levelObject<ObjectController>(c.hazard, TYPE::ROCK);
        hazard->gameObject()->tag = c.tag;
        hazard->loseObj = c.loseObj;
        x->onCollisionEnter(from(*hazard->gameObject()));
        EXPECT_EQ(x->gameObject()->activeSelf(), !c.vanishes);
    }
}

TEST_F(GoalTriggerTest, AGiftIsTakenByAShotOrARockDuringPlay) {
    struct Case {
        const char* entering;
        STATE state;
        bool wins;
    };
    const Case cases[] = {
        {"BulletArrow(Clone)", STATE::PLAY, true}, {"RockSmall", STATE::PLAY, true},
        {"Drawing0", STATE::PLAY, false},          {"Ball", STATE::PLAY, false},
        {"BulletArrow", STATE::BEGIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entering);
        // Set back for each row, or a win from an earlier row would pass for one here.
        level->typeTime = TYPETIME::ENDTIMEKILL;
        game->state = c.state;
        auto* gift = engine.scene().createObject("Gift")->addComponent<TakeGiftObj>();
        // The entering object is bare, without body or collider, so its name is all that sets it
        // apart.
        GameObject* o = engine.scene().createObject(c.entering);
        gift->onTriggerEnter(from(*o));
        EXPECT_EQ(level->typeTime, c.wins ? TYPETIME::ENDTIMEWIN : TYPETIME::ENDTIMEKILL);
        // The gift stays in place in the winning rows too; what changes is the way the countdown
        // ends.
        EXPECT_TRUE(gift->gameObject()->activeSelf());
    }
}

}  // namespace
}  // namespace ink
