/*
 * Follows the character from activation to result: hazards and strokes that kill it, partners that
 * win the level, portals and areas that move it, its shot and its animations. Many tests hand a
 * made-up contact to the character's hit box and read the effects from shared state: the game's
 * state, the level's counters and typeTime, and a global count of losses. A loss takes the game
 * from PLAY to RESULT, where further contacts no longer count, so a test that goes through several
 * attempts sets the state back before each. OnStart and ActiveMe are called by hand where a test
 * needs them. The later tests let physics run, and the last one plays a whole attempt.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/data_param.h"
#include "game/game_controller.h"
#include "game/gameplay_fixture.h"
#include "level/couple_obj.h"
#include "level/level_controller.h"
#include "level/level_object_fixture.h"
#include "level/object_controller.h"
#include "level/play_fixture.h"
#include "level/protector.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace ink {
namespace {

using TYPE = ObjectController::TYPE;
using STATE = GameController::STATE;

// A path-driven hazard that notes when it is told to stop its driver.
class StoppableHazard : public ObjectController {
  public:
    // Stays out of the described fields: it is a note for the test, not a setting a level could
    // carry.
    bool stopped = false;
    static void describe(ComponentFields& f) { ObjectController::describe(f); }
    void StopFollowPath() override { stopped = true; }
};

// A level in PLAY with one protector from the shipped template, a game controller
// that never starts (so it loads no level of its own) and hazards made on demand.
class ProtectorTest : public PlayTest {
  protected:
    void SetUp() override {
        // These are static and outlive a test, so a count or a flag left by the previous one is
        // cleared before anything is built.
        DataParam::countLoseLevel = 0;
        DataParam::playSoundEmojiForLose = false;
        PlayTest::SetUp();
        if (HasFatalFailure()) return;
        hero = place("Objects/Protector", {0, 0});
        ASSERT_TRUE(hero);
        // No level is loaded here, so the character is entered in the level's list by hand, and
        // OnStart is called by hand as well.
        level->protectors.push_back(hero);
        hero->OnStart();
        box = hero->getComponent<BoxProtector>();
        ASSERT_TRUE(box);
    }

    // Reports load errors as test failures and returns null when there is no template or no
    // Protector on its root, so callers have to check the result before using it.
    Protector* place(const std::string& path, Vec2 at, Vec3 euler = {}) {
        const LoadResult& r = engine.resources.loadTemplate(path);
        for (auto& e : r.errors) ADD_FAILURE() << e;
        if (!r.root) return nullptr;
        GameObject* o = instantiate(*r.root, engine.scene(), Vec3{at}, euler);
        return o ? o->getComponent<Protector>() : nullptr;
    }

    template <class T = ObjectController>
    T* hazard(const std::string& name, TYPE kind, bool loseObj, const std::string& tag = "Collision") {
        GameObject* o = engine.scene().createObject(name);
        // By default the hazard looks as if it were already activated: tag "Collision" and
        // canActive set. Passing "Untagged" gives one that is still asleep.
        o->tag = tag;
        auto* oc = o->addComponent<T>();
        oc->type = kind;
        oc->loseObj = loseObj;
        oc->canActive = true;
        oc->collider = o->addComponent<CircleCollider2D>();
        return oc;
    }

    // The contact goes to whatever box points at, so a test that brings in its own character must
    // replace box along with hero, or the old character takes the hit.
    void touch(GameObject& other) {
        Collision2D c;
        c.gameObject = &other;
        c.collider = other.getComponent<Collider2D>();
        box->onCollisionEnter(c);
    }

    std::string heroAnimation() { return hero->sa->currentAnimationName(); }
    int losses() const { return DataParam::countLoseLevel; }

    Protector* hero = nullptr;
    BoxProtector* box = nullptr;
};

TEST_F(ProtectorTest, HazardContactsLoseOnlyWhilePlayingAndOnlyForLethalObjects) {
    struct Case {
        const char* name;
        const char* tag;
        TYPE kind;
        bool loseObj;
        STATE state;
        int losses;
    };
    const Case cases[] = {
        {"Rock", "Collision", TYPE::ROCK, true, STATE::PLAY, 1},
        {"Rock", "Collision", TYPE::ROCK, true, STATE::BEGIN, 0},   // the level is still opening
        {"Rock", "Collision", TYPE::ROCK, true, STATE::RESULT, 0},  // the attempt is already decided
        {"Rock", "Untagged", TYPE::ROCK, true, STATE::PLAY, 0},     // never activated
        {"Crate", "Collision", TYPE::BALL, false, STATE::PLAY, 0},  // harmless prop
        {"EnemyBat", "Collision", TYPE::ENEMY, true, STATE::PLAY, 1},
        {"EnemyBat", "Collision", TYPE::ENEMY, false, STATE::PLAY, 0},
        {"BulletArrow(Clone)", "Collision", TYPE::BULLET, true, STATE::PLAY, 1},
        {"BulletArrow(Clone)", "Collision", TYPE::BULLET, false, STATE::PLAY, 0},
        {"Saw", "Collision", TYPE::STATICLOSE, true, STATE::PLAY, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.tag + " state " +
                     std::to_string(static_cast<int>(c.state)));
        // A loss leaves the game in RESULT, where the next hazard would be ignored, so every row
        // sets its own state before the contact.
        game->state = c.state;
        // The count runs on over the rows, so the difference is compared and not the total.
        int before = losses();
        touch(*hazard(c.name, c.kind, c.loseObj, c.tag)->gameObject());
        EXPECT_EQ(losses() - before, c.losses);
        if (c.losses) {
            EXPECT_EQ(game->state, STATE::RESULT);
        }
    }
}

TEST_F(ProtectorTest, APathDrivenHazardStopsItsDriverOnlyWhenItKills) {
    for (bool lethal : {false, true}) {
        SCOPED_TRACE(lethal ? "lethal" : "harmless");
        // Without this, a lethal round placed before a harmless one would leave RESULT behind, and
        // the harmless result would prove nothing.
        game->state = STATE::PLAY;
        int before = losses();
        // Both rounds use the same name and type, so loseObj alone decides whether the driver is
        // stopped and the attempt lost.
        auto* saw = hazard<StoppableHazard>("SawFollowPath", TYPE::STATICLOSE, lethal);
        touch(*saw->gameObject());
        EXPECT_EQ(saw->stopped, lethal);
        EXPECT_EQ(losses() - before, lethal ? 1 : 0);
    }
}

TEST_F(ProtectorTest, AHitOnAChildColliderCountsForItsLevelObject) {
    ObjectController* spikes = hazard("Spikes", TYPE::STATICLOSE, true);
    GameObject* teeth = engine.scene().createObject("Teeth", spikes->gameObject());
    // The contact names this child, which has a tag and a collider but no controller of its own.
    // The handler has to look further up to find Spikes and its loseObj.
    teeth->tag = "Collision";
    teeth->addComponent<PolygonCollider2D>();
    touch(*teeth);
    EXPECT_EQ(losses(), 1);
}

TEST_F(ProtectorTest, ALossHidesWhatAsksToBeHiddenAndPlaysTheBonusAnimation) {
    level->indexSoundLoseBonus = 0;
    ObjectController* rock = hazard("Rock", TYPE::ROCK, true);
    // Rock and character each ask to be hidden on a loss, and the two flags are checked separately
    // below.
    rock->disableWhenLose = true;
    rock->nameLoseBonus = "lose2";
    hero->disableWhenLose = true;
    touch(*rock->gameObject());
    EXPECT_EQ(losses(), 1);
    EXPECT_FALSE(rock->gameObject()->activeSelf());
    // Hiding the character does not clear its animation, so the name can still be read afterwards.
    EXPECT_FALSE(hero->gameObject()->activeSelf());
    EXPECT_EQ(heroAnimation(), "lose2");  // the bonus animation over the ordinary lose
}

TEST_F(ProtectorTest, TheDrawnBodyKillsOnlyWhereTheLevelAndTheCharacterAllowIt) {
    struct Case {
        LevelController::TYPE rule;
        bool killable;
        STATE state;
        int losses;
        const char* animation;
    };
    // The first row has everything that killing needs; the others take away the level's rule, the
    // character's flag and the PLAY state in turn. In PLAY a harmless touch still gives a nudge,
    // while before play the character doesn't react at all.
    const Case cases[] = {
        {LevelController::TYPE::DRAWOBJKILL, true, STATE::PLAY, 1, "lose2"},
        {LevelController::TYPE::DRAWOBJNOTKILL, true, STATE::PLAY, 0, "nudge"},
        {LevelController::TYPE::DRAWOBJKILL, false, STATE::PLAY, 0, "nudge"},
        {LevelController::TYPE::DRAWOBJKILL, true, STATE::BEGIN, 0, "idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.rule)) + " killable " + std::to_string(c.killable));
        // A fresh character for each row, so an animation or a freeze left by the last row can't
        // be mistaken for this one's result.
        Protector* p = place("Objects/Protector", {0, 3});
        ASSERT_TRUE(p);
        p->OnStart();
        // The level's list, hero and box must point at the same character: the touch goes through
        // box, and the animation is read through hero.
        level->protectors = {p};
        hero = p;
        box = p->getComponent<BoxProtector>();
        level->type = c.rule;
        p->canskillbuyDrawn = c.killable;
        game->state = c.state;
        // The flag stays set after a loss by drawing, so it is cleared before each row.
        DataParam::playSoundEmojiForLose = false;

        // A tag and a layer are enough to pass for a drawn body here; the stroke has no collider,
        // so the contact carries none.
        GameObject* stroke = engine.scene().createObject("Drawing3");
        stroke->tag = "OnDraw";
        stroke->setLayer(14);
        int before = losses();
        touch(*stroke);
        EXPECT_EQ(losses() - before, c.losses);
        EXPECT_EQ(heroAnimation(), c.animation);
        EXPECT_EQ(DataParam::playSoundEmojiForLose, c.losses == 1);  // the alternative lose sound
    }
}

TEST_F(ProtectorTest, CouplePartnersAreCountedOnceAndTheLastOneWinsTheLevel) {
    // Set by hand, because no level has counted its partners. Two are needed to win, while a third
    // one sleeps.
    level->coutCouple = 2;
    GameObject* banner = engine.scene().createObject("Banner");
    level->disableWhenWin = {banner};
    auto partner = [&](const char* name) {
        auto* c = hazard<CoupleObj>(name, TYPE::COUPLE, false);
        // The contact freezes the partner's body, so rid has to be there first.
        c->rid = c->gameObject()->addComponent<Rigidbody2D>();
        return c;
    };
    CoupleObj* first = partner("CoupleA");
    CoupleObj* second = partner("CoupleB");
    CoupleObj* asleep = partner("CoupleC");
    asleep->canActive = false;
    second->disableWhenWin = true;
    // 1 means walking, so the stop to -1 can be told from a value that was never touched.
    hero->activeMove = 1;

    touch(*asleep->gameObject());
    // A partner that isn't active neither counts nor stops the character, which keeps walking.
    EXPECT_EQ(level->coutCouple, 2);
    EXPECT_EQ(hero->activeMove, 1);

    touch(*first->gameObject());
    EXPECT_EQ(level->coutCouple, 1);
    // One partner is still missing, so the countdown would not yet end in a win, and the banner
    // stays up.
    EXPECT_EQ(level->typeTime, LevelController::TYPETIME::ENDTIMEKILL);
    EXPECT_EQ(hero->activeMove, -1);  // the character stops at its partner
    EXPECT_EQ(hero->rid->constraints(), RigidbodyConstraints2D::FreezeAll);
    EXPECT_EQ(first->rid->constraints(), RigidbodyConstraints2D::FreezeAll);
    EXPECT_TRUE(banner->activeSelf());

    touch(*first->gameObject());  // the same partner again
    // Counting the same partner twice would bring 2 down to 0 and win the level with one partner
    // still unmet.
    EXPECT_EQ(level->coutCouple, 1);

    touch(*second->gameObject());
    EXPECT_EQ(level->coutCouple, 0);
    EXPECT_EQ(level->typeTime, LevelController::TYPETIME::ENDTIMEWIN);
    EXPECT_EQ(heroAnimation(), "win");
    // Two separate lists of things to hide: the partner goes by its own disableWhenWin flag, the
    // banner because the level lists it.
    EXPECT_FALSE(second->gameObject()->activeSelf());
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(losses(), 0);
    EXPECT_EQ(game->state, STATE::PLAY);  // the countdown still decides
}

TEST_F(ProtectorTest, APortalCarriesTheCharacterToTheLinkedExit) {
    struct Case {
        int specialLevel;
    };
    for (Case c : {Case{0}, Case{1}}) {
        SCOPED_TRACE("special " + std::to_string(c.specialLevel));
        Protector* p = place("Objects/Protector", {-2, 0});
        ASSERT_TRUE(p);
        hero = p;
        // The new character has its own box, and it must be the one that is touched, since the
        // checks look at p.
        box = p->getComponent<BoxProtector>();
        level->specialLevel = c.specialLevel;
        // Starts as a win so that the special level's change to ENDTIMEKILL can be seen, and so
        // that the ordinary level can be shown to leave it alone.
        level->typeTime = LevelController::TYPETIME::ENDTIMEWIN;

        // The portals here are plain controllers of type PORTAL, so the character's own contact
        // handler does the carrying.
        ObjectController* entry = hazard("PortalBlue", TYPE::PORTAL, false);
        ObjectController* exitPortal = hazard("PortalOrange", TYPE::PORTAL, false);
        GameObject* exit = engine.scene().createObject("Exit", exitPortal->gameObject());
        exit->setPosition({3, 1, 0});
        // Half a turn about y flips right to (-1, 0, 0) and leaves up at (0, 1, 0): the walker
        // comes out facing left, but a push would still go upwards.
        exit->setEulerAngles({0, 180, 0});
        exitPortal->points = {exit};
        entry->myLink = exitPortal;
        // For a portal this is the strength of the push, used in the special level below.
        entry->gravityWhenActive = 400;

        touch(*entry->gameObject());
        Vec3 at = p->gameObject()->position();
        EXPECT_NEAR(at.x, 3, 1e-4f);
        EXPECT_NEAR(at.y, 1, 1e-4f);
        // On an ordinary level the character walks on from the exit; on a special one it stops
        // walking and is thrown by the push.
        if (c.specialLevel == 0) {
            EXPECT_EQ(p->activeMove, 1);
            EXPECT_LT(p->gameObject()->right().x, -0.99f);  // leaves facing the exit's way
            EXPECT_EQ(level->typeTime, LevelController::TYPETIME::ENDTIMEWIN);
        } else {
            EXPECT_EQ(p->activeMove, -1);
            EXPECT_EQ(level->typeTime, LevelController::TYPETIME::ENDTIMEKILL);
            engine.frame(Time::kFixedDeltaTime);
            // Pushed along the exit's up direction: 400 N on 1 kg for one 0.02 s step.
            EXPECT_NEAR(p->rid->velocity().y, 8, 0.05f);
        }
    }
}

TEST_F(ProtectorTest, ActivationMovesToTheLivingLayerAndStartsFallingOrWalking) {
    struct Case {
        bool canActive;
        int activeMove, movesAfter;
        float gravity;
        const char* animation;
    };
    // Activation turns an activeMove of 0 into 1, so the character walks, and leaves -1 as it is,
    // so it stands. With canActive false the layers still change, but gravity, movement and
    // animation stay as they were.
    for (Case c :
         {Case{true, -1, -1, 1, "fall"}, Case{true, 0, 1, 1, "fall"}, Case{false, 0, 0, 0, "idle"}}) {
        SCOPED_TRACE(std::to_string(c.canActive) + " " + std::to_string(c.activeMove));
        Protector* p = place("Objects/ProtectorBox", {0, 2});
        ASSERT_TRUE(p);
        p->OnStart();
        p->canActive = c.canActive;
        p->activeMove = c.activeMove;
        // The start layer is asserted first, since finding layer 0 afterwards proves nothing if it
        // was there from the beginning.
        ASSERT_EQ(p->gameObject()->layer(), 9);
        p->ActiveMe();
        EXPECT_EQ(p->gameObject()->layer(), 0);
        // In this template the hit box can sit on an object of its own, whose layer has to change
        // too or contacts would still follow the old one.
        EXPECT_EQ(p->box->gameObject()->layer(), 0);
        EXPECT_FLOAT_EQ(p->rid->gravityScale(), c.gravity);
        EXPECT_EQ(p->activeMove, c.movesAfter);
        EXPECT_EQ(p->sa->currentAnimationName(), c.animation);
    }
}

TEST_F(ProtectorTest, AWalkerKeepsFallingWhileWalkingAlongItsFacing) {
    for (float facing : {0.f, 180.f}) {
        SCOPED_TRACE(facing);
        // Half a turn about y makes the character's right point to -x, so the same walking speed
        // of 2 must come out as -2. The height of 4 leaves room to fall without landing.
        Protector* p = place("Objects/ProtectorWalker", {0, 4}, {0, facing, 0});
        ASSERT_TRUE(p);
        p->OnStart();
        p->ActiveMe();
        engine.runFor(0.3);
        Vec2 v = p->rid->velocity();
        EXPECT_NEAR(v.x, facing == 0 ? 2 : -2, 1e-3f);
        // After 0.3 s of free fall the speed is near -2.9. A walk that wrote the whole velocity
        // every step would hold it close to 0.
        EXPECT_LT(v.y, -1);  // gravity still acts
    }
}

TEST_F(ProtectorTest, TheResultStopsTheCharacterAndPicksItsAnimation) {
    struct Case {
        bool win, loseByDraw;
        std::string lose2;
        const char* animation;
        bool emoji;
    };
    // loseByDraw asks for the alternative animation and its sound. When the name is empty, both
    // fall back: the ordinary "lose" plays and the sound flag stays false.
    const Case cases[] = {
        {true, false, "lose2", "win", false},
        {false, false, "lose2", "lose", false},
        {false, true, "lose2", "lose2", true},
        {false, true, "", "lose", false},  // no alternative animation: the ordinary one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + (c.loseByDraw ? " by draw" : ""));
        Protector* p = place("Objects/Protector", {1, 2});
        ASSERT_TRUE(p);
        p->OnStart();
        p->nameLose2 = c.lose2;
        p->disableBoxWhenLose = true;
        p->resetPos = true;
        // Run a second time because resetPos was still unset during the first call.
        p->OnStart();  // remembers where it stands
        p->ActiveMe();
        engine.runFor(0.2);  // falls a little
        // The short fall and this tilt give the reset something to undo; without them position (1,
        // 2) and angle 0 would hold anyway.
        p->gameObject()->setEulerAngles({0, 0, 25});
        DataParam::playSoundEmojiForLose = false;

        // Called directly, without a decision by the game, so the checks show what the character
        // does by itself.
        p->OnWaitResult(c.win, c.loseByDraw);
        EXPECT_EQ(p->activeMove, -1);
        // Frozen and no longer walking, the character can't slide or fall on while its final
        // animation plays.
        EXPECT_EQ(p->rid->constraints(), RigidbodyConstraints2D::FreezeAll);
        EXPECT_FALSE(p->box->enabled());
        EXPECT_EQ(p->sa->currentAnimationName(), c.animation);
        EXPECT_EQ(DataParam::playSoundEmojiForLose, c.emoji);
        Vec3 at = p->gameObject()->position();
        EXPECT_NEAR(at.x, 1, 1e-4f);
        EXPECT_NEAR(at.y, 2, 1e-4f);
        EXPECT_NEAR(p->gameObject()->eulerAngles().z, 0, 1e-3f);
    }
}

TEST_F(ProtectorTest, TheShootEventFiresTheProjectileAndTheCharacterReturnsToIdle) {
    GameObject* bullet = engine.scene().createObject("BulletPea", hero->gameObject());
    // The projectile hangs hidden under the character, and firing makes a shot from it. The shot
    // that was fired is found in bulletTemp.
    bullet->setActive(false);
    auto* proto = bullet->addComponent<ObjectController>();
    proto->type = TYPE::BULLET;
    proto->gravityWhenActive = 0;
    proto->rid = bullet->addComponent<Rigidbody2D>();
    proto->collider = bullet->addComponent<CircleCollider2D>();
    // A trigger does not push back, so the shot can appear next to the character without knocking
    // it away.
    proto->collider->setIsTrigger(true);
    hero->bullet = proto;
    // Moved off the origin, so a shot that was left at (0, 0) could not pass for one placed at the
    // spawn point.
    hero->gameObject()->setPosition({0.5f, 1, 0});

    hero->PlayAnim(0, "Shoot", false);
    // The two waits bracket the event: nothing is fired by 0.2 s and the shot is there by 0.5 s.
    // By 0.8 s the animation is over and "idle" has taken its place.
    engine.runFor(0.2);
    EXPECT_FALSE(hero->bulletTemp);  // the event comes later in the animation
    engine.runFor(0.3);
    ASSERT_TRUE(hero->bulletTemp);
    GameObject* shot = hero->bulletTemp->gameObject();
    EXPECT_TRUE(shot->activeInHierarchy());
    EXPECT_TRUE(hero->bulletTemp->canActive);
    EXPECT_EQ(shot->tag, "Collision");
    Vec3 from = hero->spawnPoint->position();
    // A plain controller has no flight of its own and the gravity is 0, so the shot still sits
    // where it was placed, however long ago the event came.
    EXPECT_NEAR(shot->position().x, from.x, 1e-4f);
    EXPECT_NEAR(shot->position().y, from.y, 1e-4f);
    engine.runFor(0.3);
    EXPECT_EQ(heroAnimation(), "idle");
}

TEST_F(ProtectorTest, AreasTurnWalkersAroundOrKillThem) {
    GameObject* turnArea = engine.scene().createObject("TurnLeft");
    auto* turn = turnArea->addComponent<ChangeDirProtector>();
    turn->rot = 180;
    GameObject* border = engine.scene().createObject("Border");
    auto* kill = border->addComponent<ChangeDirProtector>();
    kill->bouderKillProtect = true;
    // The contact names just the object, so the areas have to find the character from that alone.
    auto enter = [](ChangeDirProtector& area, GameObject& who) {
        Collision2D c;
        c.gameObject = &who;
        area.onTriggerEnter(c);
    };

    // A rock carries no character, so neither the turn nor the kill may touch it.
    GameObject* rock = engine.scene().createObject("Rock");
    enter(*turn, *rock);
    enter(*kill, *rock);
    EXPECT_EQ(rock->eulerAngles().y, 0);
    EXPECT_EQ(losses(), 0);

    // A character whose hit box is a child turns as a whole.
    Protector* walker = place("Objects/ProtectorBox", {0, 0});
    ASSERT_TRUE(walker);
    // The contact names the child with the hit box; turning that child alone would leave the
    // character facing its old way, so its right direction is checked on the whole.
    enter(*turn, *walker->box->gameObject());
    EXPECT_LT(walker->gameObject()->right().x, -0.99f);

    enter(*kill, *hero->gameObject());
    EXPECT_EQ(losses(), 1);
    // Asserted because the next call relies on it: the count can stay at 1 there only because the
    // attempt is already decided.
    ASSERT_EQ(game->state, STATE::RESULT);
    enter(*kill, *walker->gameObject());  // falling out after the result changes nothing
    EXPECT_EQ(losses(), 1);
}

// The shipped areas with real physics: a walker turns back at a turn area, and a
// character falling through the kill border loses the attempt.
TEST_F(ProtectorTest, ShippedAreasTurnAWalkerAndCatchAFall) {
    // Reports load errors and gives null for a missing template, which the assertions below turn
    // into an early end of the test.
    auto put = [&](const char* path, Vec3 at) {
        const LoadResult& r = engine.resources.loadTemplate(path);
        for (auto& e : r.errors) ADD_FAILURE() << e;
        return r.root ? instantiate(*r.root, engine.scene(), at, Vec3{}) : nullptr;
    };
    ASSERT_TRUE(put("Objects/Ground", {0, -1.05f, 0}));
    ASSERT_TRUE(put("Objects/TurnLeft", {1.5f, 0, 0}));
    ASSERT_TRUE(put("Objects/KillBorder", {0, -8, 0}));
    Protector* walker = place("Objects/ProtectorWalker", {0, 0});
    ASSERT_TRUE(walker);
    hero->gameObject()->setPosition({-6, 0, 0});  // beyond the ground's end
    for (Protector* p : {walker, hero}) {
        p->OnStart();
        p->ActiveMe();
    }

    // Time enough for both: at speed 2 the walker covers 1.5 in about 0.75 s, and a free fall of 8
    // takes about 1.3 s.
    engine.runFor(2);
    EXPECT_LT(walker->gameObject()->right().x, -0.99f);
    EXPECT_LT(walker->gameObject()->position().x, 1.5f);
    // A walker that had missed the turn or dropped off the ground would lose the attempt as well,
    // so its height shows whose loss is counted.
    EXPECT_GT(walker->gameObject()->position().y, -0.2f);  // still on the ground
    EXPECT_EQ(losses(), 1);                                // the other one fell out
}

// The shipped pieces together: a rock over a character on the ground stays put until
// the level comes alive, then falls and ends the attempt.
TEST_F(ProtectorTest, AShippedRockFallsOnAShippedProtectorOnceTheLevelIsAlive) {
    const LoadResult& ground = engine.resources.loadTemplate("Objects/Ground");
    const LoadResult& rockTemplate = engine.resources.loadTemplate("Objects/Rock");
    ASSERT_TRUE(ground.root && rockTemplate.root);
    instantiate(*ground.root, engine.scene(), Vec3{0, -1.05f, 0}, Vec3{});
    hero->gameObject()->setPosition({0, 0, 0});
    auto* rock = instantiate(*rockTemplate.root, engine.scene(), Vec3{0, 3, 0}, Vec3{})
                     ->getComponent<ObjectController>();
    ASSERT_TRUE(rock);
    // The list of objects that ActiveAllObject wakes; the rock is entered by hand, like the
    // character in the set-up.
    level->objControllers = {rock};

    engine.runFor(1);
    // In one second a falling rock would have dropped almost 5 units and landed on the character,
    // so a height of 3 means it was held.
    EXPECT_NEAR(rock->gameObject()->position().y, 3, 1e-3f);
    EXPECT_EQ(losses(), 0);

    level->ActiveAllObject();
    // A fall of 3 units takes about 0.8 s, so two seconds leave a good margin.
    engine.runFor(2);
    EXPECT_EQ(losses(), 1);
    EXPECT_EQ(game->state, STATE::RESULT);
    EXPECT_EQ(heroAnimation(), "lose");
}

// Through the real attempt: a rock over a character ends it at once unless something
// stands between them, and then the countdown's end wins.
class ProtectorInPlayTest : public gametest::GameplayTest {};

TEST_F(ProtectorInPlayTest, ARockEndsTheAttemptUnlessSomethingStandsBetween) {
    for (bool shielded : {false, true}) {
        SCOPED_TRACE(shielded ? "shielded" : "open");
        using gametest::refTo;
        // Plain data for a level: the character on the ground at 0 and the rock straight above it
        // at 3. The level's lists refer to these children by name, so a renamed child needs its
        // reference changed too.
        Json children = Json::array({
            {{"name", "Ground"}, {"template", "Objects/Ground"}, {"position", {0, -1.05}}},
            {{"name", "Rock"}, {"template", "Objects/Rock"}, {"position", {0, 3}}},
            {{"name", "Protector"}, {"template", "Objects/Protector"}, {"position", {0, 0}}},
        });
        // At height 1.2 the platform lies between the character and the rock, in the rock's path.
        if (shielded)
            children.push_back({{"name", "Roof"}, {"template", "Objects/Platform"}, {"position", {0, 1.2}}});
        addLevel(1, gametest::levelTemplate({{"objControllers", Json::array({refTo("Rock")})},
                                             {"protectors", Json::array({refTo("Protector")})}},
                                            children));
        useCatalogue({1});
        ASSERT_TRUE(startLevel(0));
        ASSERT_TRUE(runUntilPlay());
        runSeconds(0.5);  // alive only once the stroke is finished
        // Half a second in PLAY has not cost the attempt, which shows that the rock is still
        // waiting.
        ASSERT_EQ(game().state, GameController::STATE::PLAY);

        // Ends the stroke without one having been drawn, so nothing but the roof can stand between
        // rock and character.
        game().EndDrawFunc();
        // Both rounds reach RESULT, the open one through the hit and the shielded one when the
        // countdown runs out, so the limit has to cover the longer of the two.
        ASSERT_TRUE(runUntil([&] { return game().state == GameController::STATE::RESULT; }, 5));
        EXPECT_EQ(game().win, shielded);
        // Looked up anew in each round, because every start builds its own level with its own
        // character.
        auto* hero = game().levelController->protectors[0].get();
        EXPECT_EQ(hero->sa->currentAnimationName(), shielded ? "win" : "lose");
    }
}

}  // namespace
}  // namespace ink
