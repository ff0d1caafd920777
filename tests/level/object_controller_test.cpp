/*
 * Checks what ObjectController does to its object on activation, by kind and by canActive, and
 * then its sound, its animation requests and the copies it spawns at run time. waitingObject()
 * builds an object whose layer, gravity and mass differ from what activation would set, ActiveMe()
 * is called, and seen() takes a snapshot to compare with a table. The last test applies the same
 * rules to the template files on disk, asking for the parts and animations that each kind relies
 * on. The activation counter and the audio backend are shared state, so they are set up afresh
 * where they are used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "level/break_obj.h"
#include "level/couple_obj.h"
#include "level/enemy.h"
#include "level/level_object_fixture.h"
#include "level/object_controller.h"
#include "level/object_follow_path.h"
#include "level/protector.h"
#include "platform/animation/skeleton.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/audio/audio_backends.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "ui/music_controller.h"

namespace ink {
namespace {

using TYPE = ObjectController::TYPE;

// Counts its own activations, so spawned copies show they got theirs.
class CountingObject : public ObjectController {
  public:
    // One counter for all instances, so activations of spawned copies add up where a test can read
    // them. SetUp sets it back to zero.
    static inline int activations = 0;
    static void describe(ComponentFields& f) { ObjectController::describe(f); }
    void ActiveMe() override {
        // Counts first and then runs the base activation, because the spawn test also looks at the
        // tag and gravity that the base sets.
        ++activations;
        ObjectController::ActiveMe();
    }
};

class ObjectControllerTest : public LevelObjectTest {
  protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // check and stop by itself.
        if (HasFatalFailure()) return;
        // The registry outlasts a single test, so the type is added only when it is not there yet.
        if (!ComponentRegistry::instance().find("TestCountingObject"))
            ComponentRegistry::instance().add<CountingObject>("TestCountingObject");
        CountingObject::activations = 0;
    }

    // A level object waiting on layer 10 with its collider on a child, as templates may author it.
    ObjectController* waitingObject(TYPE kind, bool canActive) {
        // Body on the root and collider on a child make it visible which of the two objects an
        // activation marks. Layer 10, gravity 0 and mass 5 all differ from the values activation
        // applies (0, 0.5 and 3), so an untouched value cannot pass for a changed one.
        GameObject* o = engine.scene().createObject("Thing");
        o->setLayer(10);
        GameObject* hit = engine.scene().createObject("Hit", o);
        hit->setLayer(10);
        auto* body = o->addComponent<Rigidbody2D>();
        body->setGravityScale(0);
        body->setMass(5);
        auto* box = hit->addComponent<BoxCollider2D>();
        auto* oc = o->addComponent<ObjectController>();
        oc->type = kind;
        oc->canActive = canActive;
        // The references are set by hand; tests that need a missing part clear them or build their
        // own object.
        oc->rid = body;
        oc->collider = box;
        oc->gravityWhenActive = 0.5f;
        oc->massWhenActive = 3;
        return oc;
    }
};

// What one activation leaves behind.
struct Seen {
    // The hit fields belong to the child that holds the collider, the others to the root.
    std::string tag, hitTag;
    int layer, hitLayer;
    float gravity;  // 0 = untouched
    float mass;     // 5 = untouched
    bool canActive;
};

// Follows both collider and rid, so it is only for objects that have the two, as waitingObject()
// makes them. The values are copied and do not change with later activations.
Seen seen(ObjectController& oc) {
    GameObject* hit = oc.collider->gameObject();
    return {oc.gameObject()->tag, hit->tag,    oc.gameObject()->layer(), hit->layer(), oc.rid->gravityScale(),
            oc.rid->mass(),       oc.canActive};
}

TEST_F(ObjectControllerTest, ActivationByKindAndSwitch) {
    // U is the tag an object has before activation, C the tag that activation gives it.
    const std::string U = "Untagged", C = "Collision";
    struct Case {
        TYPE kind;
        bool canActive;
        Seen expect;
    };
    // The three outcomes that recur in the table: nothing changed with the switch off, nothing
    // changed with it on, and everything marked with the body values applied.
    const Seen untouchedOff{U, U, 10, 10, 0, 5, false};
    const Seen untouchedOn{U, U, 10, 10, 0, 5, true};
    const Seen markedWithBody{C, C, 0, 0, 0.5f, 3, true};
    // Read a row as kind, canActive before, then the state after one activation. ENEMY off ends as
    // {C, U, 0, 10, 0, 5, true}: the root is tagged and moved to layer 0, the child and the body
    // stay as they were, and canActive has turned true. BULLET gives the same result for both
    // switches, since it arms itself and applies its body values at once. DOWWHENDETECTDRAW off
    // marks root and child but leaves canActive false.
    const Case cases[] = {
        {TYPE::STATIC, true, untouchedOn},
        {TYPE::STATIC, false, untouchedOff},
        {TYPE::SEESAWTYPE1, false, untouchedOff},
        {TYPE::SPAWNOTHEROBJECT, true, untouchedOn},
        {TYPE::FAN, true, untouchedOn},
        {TYPE::FAN, false, {C, C, 0, 10, 0, 5, true}},  // the wind area keeps its layer
        {TYPE::PORTAL, true, {C, U, 10, 10, 0, 5, true}},
        {TYPE::PORTAL, false, untouchedOff},
        {TYPE::STATICLOSE, true, {C, U, 10, 10, 0, 5, true}},
        {TYPE::STATICLOSE, false, untouchedOff},
        {TYPE::COUPLE, true, markedWithBody},
        {TYPE::COUPLE, false, untouchedOff},
        {TYPE::OBJECTOUTOTHEROBJECT, true, markedWithBody},
        {TYPE::OBJECTOUTOTHEROBJECT, false, untouchedOff},
        {TYPE::BULLET, true, markedWithBody},
        {TYPE::BULLET, false, markedWithBody},
        {TYPE::BALL, true, markedWithBody},
        {TYPE::BALL, false, untouchedOff},
        {TYPE::ROCK, true, markedWithBody},
        {TYPE::ROCK, false, untouchedOff},
        {TYPE::ENEMY, true, {C, U, 0, 10, 0.5f, 3, true}},
        {TYPE::ENEMY, false, {C, U, 0, 10, 0, 5, true}},
        {TYPE::BREAK, true, untouchedOn},
        {TYPE::BREAK, false, {C, U, 0, 10, 0, 5, true}},
        {TYPE::SEESAWTYPE2, false, untouchedOff},
        {TYPE::SEESAWTYPE3, true, untouchedOn},
        {TYPE::BOUCING, false, untouchedOff},
        {TYPE::PLAYANIM, false, untouchedOff},
        {TYPE::DOWWHENDETECTDRAW, true, untouchedOn},
        {TYPE::DOWWHENDETECTDRAW, false, {C, C, 0, 0, 0, 5, false}},
    };
    for (const Case& c : cases) {
        // The name is looked up by the kind's numeric value, so the list of names must follow the
        // order of the enumerators from zero.
        SCOPED_TRACE(std::string(enumNames(c.kind)[static_cast<size_t>(c.kind)]) +
                     (c.canActive ? " on" : " off"));
        // A new object for each row, because activation changes the one it runs on.
        ObjectController* oc = waitingObject(c.kind, c.canActive);
        oc->ActiveMe();
        Seen s = seen(*oc);
        EXPECT_EQ(s.tag, c.expect.tag);
        EXPECT_EQ(s.hitTag, c.expect.hitTag);
        EXPECT_EQ(s.layer, c.expect.layer);
        EXPECT_EQ(s.hitLayer, c.expect.hitLayer);
        EXPECT_FLOAT_EQ(s.gravity, c.expect.gravity);
        EXPECT_FLOAT_EQ(s.mass, c.expect.mass);
        EXPECT_EQ(s.canActive, c.expect.canActive);
    }
}

TEST_F(ObjectControllerTest, ArmingKindsTakeTheArmedRowOnTheirSecondActivation) {
    // An enemy is armed by its first activation and takes its body values on the second.
    ObjectController* enemy = waitingObject(TYPE::ENEMY, false);
    // Follows the ENEMY off row of the table: it leaves gravity at 0 and sets canActive, which is
    // why the next call follows the ENEMY on row.
    enemy->ActiveMe();
    EXPECT_FLOAT_EQ(enemy->rid->gravityScale(), 0);
    enemy->ActiveMe();
    EXPECT_FLOAT_EQ(enemy->rid->gravityScale(), 0.5f);
    EXPECT_FLOAT_EQ(enemy->rid->mass(), 3);

    // A fan switches its wind area on once; a second activation leaves it as it finds it.
    ObjectController* fan = waitingObject(TYPE::FAN, false);
    // Switched off first, so that finding it enabled afterwards can only come from the activation.
    fan->collider->setEnabled(false);
    fan->ActiveMe();
    EXPECT_TRUE(fan->collider->enabled());
    // Switched off again by hand. The fan is armed by now, and an armed fan is left untouched, so
    // the collider must stay off.
    fan->collider->setEnabled(false);
    fan->ActiveMe();
    EXPECT_FALSE(fan->collider->enabled());
}

TEST_F(ObjectControllerTest, MissingPartsAreReportedNotFollowed) {
    // A rock drawn without a body is valid: nothing is marked, and nothing crashes.
    GameObject* o = engine.scene().createObject("Rock");
    auto* oc = o->addComponent<ObjectController>();
    oc->type = TYPE::ROCK;
    oc->canActive = true;
    // An armed rock normally gets tag, layer and body values together; without rid it gets none of
    // them, so the tag does not change.
    oc->ActiveMe();
    EXPECT_EQ(o->tag, "Untagged");

    // Kinds that need a body or a collider skip what is missing and keep the rest.
    oc->type = TYPE::BULLET;
    // The same object with neither body nor collider. A bullet tags its root all the same, where
    // the rock stopped at the missing body.
    oc->ActiveMe();
    EXPECT_EQ(o->tag, "Collision");
    EXPECT_TRUE(oc->canActive);
}

TEST_F(ObjectControllerTest, RockSoundOnActivationWithOrWithoutBody) {
    // Replaces the backend for the whole program, not just for this engine, and so is switched to
    // the silent one at the end.
    auto& recorder = useAudioBackend<RecordingAudioBackend>();
    GameObject* audio = engine.scene().createObject("Audio");
    auto* mc = audio->addComponent<MusicController>();
    mc->soundRock = "Audio/rock";
    ASSERT_EQ(MusicController::instance, mc);
    ASSERT_TRUE(mc->soundOther);

    // Counts over all events recorded so far, so each case compares the number before and after
    // its own activation.
    auto rockSounds = [&] {
        int n = 0;
        for (auto& e : recorder.events())
            if (e.kind == AudioEvent::Kind::OneShot && e.clip == "Audio/rock") ++n;
        return n;
    };
    struct Case {
        TYPE kind;
        bool playSound, withBody;
        int sounds;
    };
    // The sound depends on the kind and on playSound, not on the body: a rock without one is not
    // marked but is still heard, and a ball stays quiet even with playSound on.
    for (Case c : {Case{TYPE::ROCK, true, true, 1}, Case{TYPE::ROCK, true, false, 1},
                   Case{TYPE::ROCK, false, true, 0}, Case{TYPE::BALL, true, true, 0}}) {
        int before = rockSounds();
        ObjectController* oc = waitingObject(c.kind, true);
        if (!c.withBody) oc->rid = nullptr;
        oc->playSound = c.playSound;
        oc->ActiveMe();
        EXPECT_EQ(rockSounds() - before, c.sounds)
            << static_cast<int>(c.kind) << " " << c.playSound << " " << c.withBody;
    }
    useAudioBackend<SilentAudioBackend>();
}

TEST_F(ObjectControllerTest, PlayAnimAsksOnlyForANewNonEmptyName) {
    GameObject* o = engine.scene().createObject("Inkling");
    // The skeleton and animation names have to be set before the object becomes active, or there
    // would be nothing to load at that moment.
    o->setActive(false);  // the skeleton loads when its object comes alive
    auto* sa = o->addComponent<SkeletonAnimation>();
    sa->skeleton = "Skeletons/Inkling";
    sa->animation = "idle";
    o->setActive(true);
    auto* oc = o->addComponent<ObjectController>();
    oc->sa = sa;
    // Lets the track run well past zero, so that a restart would show as a smaller time.
    engine.runFor(0.5);
    TrackEntry* idle = sa->state().current(0);
    ASSERT_TRUE(idle);
    // Copied, because the entry's own time moves on with the animation.
    float playedFor = idle->trackTime;
    ASSERT_GT(playedFor, 0.4f);

    oc->PlayAnim(0, "idle", true);  // already playing: keeps running from where it is
    oc->PlayAnim(0, "", false);
    // The same entry at the same time means that neither call touched the track. Playing idle anew
    // would replace the entry or set its time back.
    EXPECT_EQ(sa->state().current(0), idle);
    EXPECT_FLOAT_EQ(sa->state().current(0)->trackTime, playedFor);

    oc->PlayAnim(0, "win", false);
    ASSERT_EQ(sa->currentAnimationName(), "win");
    EXPECT_FALSE(sa->state().current(0)->loop);

    // This object is not attached to any GameObject either, so PlayAnim has to check the skeleton
    // before it uses anything else.
    ObjectController bare;  // no skeleton: nothing to ask
    bare.PlayAnim(0, "win", true);
}

TEST_F(ObjectControllerTest, SpawnedCopyAppearsAtTheSpawnPointArmedAndActivated) {
    GameObject* shooter = engine.scene().createObject("Shooter");
    GameObject* point = engine.scene().createObject("SpawnPoint", shooter);
    // The shooter is not turned or scaled, so the spawn point lies at (1 + 0.5, 2), which is the
    // position expected of the copies.
    shooter->setPosition({1, 2, 0});
    point->setLocalPosition({0.5f, 0, 0});
    // Half a turn about y makes the right axis point to negative x, and 30 degrees about z tilts
    // it, so right().x should be -cos(30), about -0.87.
    point->setLocalEulerAngles({0, 180, 30});

    // The template waits hidden in the level, unarmed.
    GameObject* bullet = engine.scene().createObject("Bullet", shooter);
    bullet->setActive(false);
    bullet->addComponent<Rigidbody2D>()->setGravityScale(0);
    auto* bulletHit = bullet->addComponent<CircleCollider2D>();
    auto* proto = bullet->addComponent<CountingObject>();
    proto->type = TYPE::BULLET;
    proto->rid = bullet->getComponent<Rigidbody2D>();
    proto->collider = bulletHit;
    proto->gravityWhenActive = 0.25f;

    // The template is passed as the base type, but the copy must keep its real type, or the
    // counter in CountingObject would not move.
    ObjectController* first = ObjectController::SpawnAtRunTime(*proto, *point);
    ASSERT_TRUE(first);
    ObjectController* second = ObjectController::SpawnAtRunTime(*proto, *point);
    ASSERT_TRUE(second);
    ASSERT_NE(first, second);

    // One activation for each copy. The template itself is not activated.
    EXPECT_EQ(CountingObject::activations, 2);
    for (ObjectController* copy : {first, second}) {
        GameObject* o = copy->gameObject();
        // The copy is switched on although the template it comes from is inactive.
        EXPECT_TRUE(o->activeInHierarchy());
        // The template has canActive false; the copy gets it from the bullet's activation.
        EXPECT_TRUE(copy->canActive);
        EXPECT_EQ(o->tag, "Collision");
        EXPECT_FLOAT_EQ(copy->rid->gravityScale(), 0.25f);
        EXPECT_NE(copy->rid.get(), proto->rid.get());  // its own body, not the template's
        Vec3 p = o->position();
        EXPECT_NEAR(p.x, 1.5f, 1e-4f);
        EXPECT_NEAR(p.y, 2, 1e-4f);
        EXPECT_NEAR(o->right().x, -std::cos(30 * 3.14159265f / 180), 1e-3f);  // faces the spawn point's way
    }
    // The template stays as it was, hidden and unarmed.
    EXPECT_FALSE(bullet->activeSelf());
    EXPECT_FALSE(proto->canActive);
    EXPECT_EQ(bullet->tag, "Untagged");
}

// Every shipped level object template builds, and the parts its kind relies on are wired.
TEST_F(ObjectControllerTest, ShippedObjectTemplatesAreComplete) {
    namespace fs = std::filesystem;
    // Counts the templates that were really loaded, so that an empty or wrong folder fails at the
    // end instead of passing with no checks made.
    int checked = 0;
    for (auto& entry : fs::directory_iterator(fs::path(INKGUARD_RESOURCES_DIR) / "Objects")) {
        if (entry.path().extension() != ".json") continue;
        // Resource names carry the folder and no extension, so the path is put together from the
        // file's stem.
        std::string path = "Objects/" + entry.path().stem().string();
        SCOPED_TRACE(path);
        const LoadResult& r = engine.resources.loadTemplate(path);
        for (auto& e : r.errors) ADD_FAILURE() << e;
        ASSERT_TRUE(r.root);
        ++checked;

        // The level lists the level objects its groups hold directly: one on a child of the
        // template would never be started or activated. Path followers drive theirs from the root.
        if (!r.root->getComponentsInChildren<ObjectController>(true).empty() &&
            !r.root->getComponent<ObjectFollowPath>()) {
            EXPECT_TRUE(r.root->getComponent<ObjectController>())
                << "the level object belongs on the template's root";
        }
        for (auto* oc : r.root->getComponentsInChildren<ObjectController>(true)) {
            // Follows the activation rules: a rock or ball that is not armed is left untouched and
            // can do without a body, while couples and bullets are asked for one whatever their
            // switch says.
            bool needsBody = oc->type == TYPE::COUPLE || oc->type == TYPE::BULLET ||
                             (oc->canActive && (oc->type == TYPE::ROCK || oc->type == TYPE::BALL));
            if (needsBody) {
                EXPECT_TRUE(oc->rid) << oc->name() << " needs a body";
            }
            // Spawners replace the base activation and never touch a collider of their own.
            bool spawner = oc->type == TYPE::SPAWNOTHEROBJECT || oc->type == TYPE::PLAYANIM;
            if (oc->type != TYPE::STATIC && !spawner) {
                EXPECT_TRUE(oc->collider) << oc->name() << " needs a collider";
            }
            // Projectiles, enemies and falling objects are marked by their activation whatever the template
            // says.
            bool markedByActivation =
                oc->type == TYPE::BULLET || oc->type == TYPE::ENEMY || oc->type == TYPE::DOWWHENDETECTDRAW;
            // An object that is lethal but stays untagged would not take part in collisions as
            // one. A STATICLOSE with canActive false, for example, is still Untagged after its
            // activation.
            if (oc->loseObj && !markedByActivation) {
                EXPECT_TRUE(oc->canActive) << oc->name() << " is lethal but never becomes a partner";
            }
            // The object's name is part of the rules here: rocks, couples and the protector's hit
            // box must carry their ident word, so renaming one in a template fails this test.
            if (oc->type == TYPE::ROCK) {
                EXPECT_TRUE(ident::nameHas(oc->name(), ident::kRock));
            }
            if (oc->type == TYPE::COUPLE) {
                EXPECT_TRUE(ident::nameHas(oc->name(), ident::kCouple));
            }
            if (oc->sa) {
                std::vector<std::string> names = {oc->nameIdle, oc->nameWin, oc->nameLose};
                // Only enemies have a shoot animation of their own, so it joins the list after a
                // cast to the real type.
                if (auto* enemy = dynamic_cast<Enemy*>(oc)) names.push_back(enemy->nameShoot);
                // Levels may ask a breakable for up to three hits: it cracks through "Nut" + each count left.
                constexpr int kMostHits = 3;
                // The loop stops one short of the hit count, because the last hit breaks the
                // object and needs no cracked look. With countBreak 1 the limit is 3 and the names
                // end in 1 and 2; with countBreak 5 they end in 1 to 4.
                if (auto* b = dynamic_cast<BreakObj*>(oc))
                    for (int left = 1; left < std::max(b->countBreak, kMostHits); ++left)
                        names.push_back(ident::kNut + std::to_string(left));
                // An empty name means that the object has no such animation, so it is skipped
                // rather than looked up.
                for (const std::string& n : names)
                    if (!n.empty()) {
                        EXPECT_TRUE(oc->sa->data().findAnimation(n)) << n;
                    }
            }
        }
        for (auto* p : r.root->getComponentsInChildren<Protector>(true)) {
            // This does not stop the test when it fails, so the uses of box and sa further down
            // check them again.
            EXPECT_TRUE(p->rid && p->box && p->sa);
            auto* box = p->box ? p->box->getComponent<BoxProtector>() : nullptr;
            ASSERT_TRUE(box) << "the hit box carries the contact rules";
            // The link must lead back to the protector that owns the box, not to another one in
            // the same template.
            EXPECT_EQ(box->myProtector.get(), p);
            EXPECT_TRUE(ident::nameHas(p->box->gameObject()->name, ident::kProtect));
            for (const std::string* n :
                 {&p->nameIdle, &p->nameWin, &p->nameLose, &p->nameLose2, &p->nameMove, &p->nameFall})
                if (!n->empty() && p->sa) {
                    EXPECT_TRUE(p->sa->data().findAnimation(*n)) << *n;
                }
            if (p->sa) {
                // Unlike the names above, this animation is not chosen by a field: a protector
                // with a skeleton must have it under this fixed name, and its first event must
                // bear the same name.
                auto* shoot = p->sa->data().findAnimation(ident::kShoot);
                ASSERT_TRUE(shoot);
                // Calling front() on an empty list is undefined, so an animation without events
                // ends the test here.
                ASSERT_FALSE(shoot->events.empty());
                EXPECT_EQ(shoot->events.front().name, ident::kShoot);
            }
        }
    }
    EXPECT_GE(checked, 5);
}

}  // namespace
}  // namespace ink
