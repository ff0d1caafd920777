/*
 * Sends bodies through a linked portal and a teleporter and checks where they come out and how
 * fast. The fixture links an entry portal to an exit point; a test puts a body beside the entry,
 * hands the handler a contact made by hand, and reads position and velocity back. Projectiles get
 * their new velocity at once, while the push on rocks, couples and strokes is a force that needs
 * one engine frame to show. The last test changes the game state to separate handlers that look at
 * it from those that don't.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/destroy_path.h"
#include "game/game_controller.h"
#include "level/bullet_obj.h"
#include "level/level_controller.h"
#include "level/object_controller.h"
#include "level/object_out_other_object.h"
#include "level/play_fixture.h"
#include "level/portal_object.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace ink {
namespace {

using TYPE = ObjectController::TYPE;
using STATE = GameController::STATE;

// Portal "In" at the origin linked to "Out", whose exit point sits at (5, 5) facing
// left; bodies leave it with gravity 0.5 and a push of 100.
class PortalTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A fatal failure in googletest leaves just the function it happens in, so without this
        // check the set-up would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        portalIn = portal("PortalIn");
        PortalObject* out = portal("PortalOut");
        exit = engine.scene().createObject("Exit", out->gameObject());
        exit->setPosition({5, 5, 0});
        // A quarter turn about z takes up from (0, 1) to (-1, 0), so whatever leaves here moves
        // towards negative x.
        exit->setEulerAngles({0, 0, 90});
        out->points.emplace_back(exit);
        portalIn->myLink = out;
        // Read these two by their effect: massWhenActive comes back as the gravity scale of the
        // body that left, and gravityWhenActive as the strength of the push.
        portalIn->massWhenActive = 0.5f;
        portalIn->gravityWhenActive = 100;
    }

    PortalObject* portal(const std::string& name) {
        GameObject* o = engine.scene().createObject(name);
        auto* p = o->addComponent<PortalObject>();
        p->type = TYPE::PORTAL;
        p->canActive = true;
        p->collider = o->addComponent<CircleCollider2D>();
        p->collider->setIsTrigger(true);
        return p;
    }

    // A body at (1, 0) whose name and layer say what it is.
    Rigidbody2D* visitor(const std::string& name, int layer = 0) {
        GameObject* o = engine.scene().createObject(name);
        o->setLayer(layer);
        o->setPosition({1, 0, 0});
        auto* body = o->addComponent<Rigidbody2D>();
        // A velocity that is easy to recognise: still (3, -3) means the portal did nothing, and a
        // carried body must have lost it before the push.
        body->setVelocity({3, -3});
        o->addComponent<CircleCollider2D>()->setRadius(0.2f);
        return body;
    }

    // Calls the handler directly, so no physics step is needed and the test decides how many
    // contacts a body makes.
    void enter(Rigidbody2D& body) {
        Collision2D c;
        c.gameObject = body.gameObject();
        c.rigidbody = &body;
        c.collider = body.gameObject()->getComponent<Collider2D>();
        portalIn->onTriggerEnter(c);
    }

    PortalObject* portalIn = nullptr;
    GameObject* exit = nullptr;
};

TEST_F(PortalTest, CarriesRocksCouplesAndTheDrawnBodyInTheOrderOfItsChecks) {
    struct Case {
        const char* name;
        const char* object;
        int layer;
        bool detectDraw;
        bool carried;
    };
    const Case cases[] = {
        {"rock", "Rock2", 0, false, true},
        {"couple", "CoupleHeart", 0, false, true},
        {"drawn body", "Drawing3", 14, true, true},
        {"drawn body, portal not for strokes", "Drawing3", 14, false, false},
        // The drawn-body branch is taken first and ends the checks.
        {"drawn body named like a rock", "DrawingRock", 14, false, false},
        {"anything else", "Crate", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portalIn->detectDraw = c.detectDraw;
        Rigidbody2D* body = visitor(c.object, c.layer);
        // Rocks and couples get a controller that points at their body, drawn bodies get a
        // DestroyPath, and the crate gets neither. DrawingRock starts with "Drawing", so it counts
        // as a drawn body here too.
        if (std::string(c.object).starts_with("Rock") || std::string(c.object).starts_with("Couple")) {
            auto* oc = body->gameObject()->addComponent<ObjectController>();
            oc->rid = body;
        }
        auto* path = c.layer == 14 ? body->gameObject()->addComponent<DestroyPath>() : nullptr;
        enter(*body);
        if (c.carried) {
            EXPECT_NEAR(distance(body->worldCenterOfMass(), {5, 5}), 0, 1e-4f);
            EXPECT_EQ(body->gravityScale(), 0.5f);
            engine.frame(Time::kFixedDeltaTime);
            // Stopped, then one step of the push along the exit's up (-1, 0), mass 1.
            EXPECT_NEAR(body->velocity().x, -100 * Time::kFixedDeltaTime, 1e-3f);
            // Half gravity adds about -0.098 in this one step; a rest of the starting -3 would
            // show at once.
            EXPECT_NEAR(body->velocity().y, -9.81f * 0.5f * Time::kFixedDeltaTime, 1e-3f);
        } else {
            EXPECT_EQ(body->position(), (Vec2{1, 0}));
            EXPECT_EQ(body->velocity(), (Vec2{3, -3}));
        }
        // The stroke's own portal flag has to follow the outcome: set when carried, still false
        // when refused.
        if (path) {
            EXPECT_EQ(path->portal, c.carried);
        }
        // Carried bodies end at the same exit point, so an earlier one left active could knock the
        // next during its frame.
        body->gameObject()->setActive(false);
    }
}

TEST_F(PortalTest, DrawnBodyOfManyPiecesLeavesByItsCentreAndIsPushedOnce) {
    Rigidbody2D* body = visitor("Drawing1", 14);
    body->gameObject()->setPosition({0, 0, 0});
    // The stroke's pieces lie away from its object's origin, as drawn strokes do.
    for (float x : {2.0f, 2.5f, 3.0f})
        body->gameObject()->addComponent<CircleCollider2D>()->setOffset({x, 1});
    body->gameObject()->addComponent<DestroyPath>();
    portalIn->detectDraw = true;
    // Three contacts for one body must add up to one push: at 0.02 s a step that is -2, where
    // three pushes would give -6.
    for (int piece = 0; piece < 3; ++piece) enter(*body);
    // The pieces lie off the object's origin, so placing the origin on the exit would leave the
    // centre of mass beside it.
    EXPECT_NEAR(distance(body->worldCenterOfMass(), {5, 5}), 0, 1e-3f);
    engine.frame(Time::kFixedDeltaTime);
    EXPECT_NEAR(body->velocity().x, -100 * Time::kFixedDeltaTime, 1e-3f);
}

TEST_F(PortalTest, ProjectilesLeaveAlongTheExitOrWithTheirLaunchVelocity) {
    struct Case {
        const char* name;
        BulletObj::TYPEMOVE kind;
        Vec2 velocity;
    };
    const Case cases[] = {
        {"straight: the exit's up at its own speed", BulletObj::TYPEMOVE::MOVESTRAIGHT, {-4, 0}},
        {"arc: its launch velocity, whatever the exit", BulletObj::TYPEMOVE::PARABOl, {-2.02f, 2}},
    };
    // Builds the projectile through the registry and sets its fields by their registered names,
    // with the enum given as text.
    const ComponentType* type = ComponentRegistry::instance().find("BulletObj");
    ASSERT_TRUE(type);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody2D* body = visitor("BulletArrow(Clone)");
        Component* shot = body->gameObject()->addComponentOfType(*type);
        ReadContext ctx;
        // The straight row uses speedMove: up (-1, 0) times 4 is (-4, 0). In the arc row dir
        // already holds the launch velocity, so it must come out as it is, not scaled again.
        Json fields = {{"typeMove", c.kind == BulletObj::TYPEMOVE::PARABOl ? "PARABOl" : "MOVESTRAIGHT"},
                       {"dir", {-2.02, 2}},
                       {"speedMove", 4}};
        for (auto& [key, value] : fields.items()) ASSERT_TRUE(type->fields.find(key)->read(shot, value, ctx));
        dynamic_cast<ObjectController*>(shot)->rid = body;
        enter(*body);
        EXPECT_EQ(body->position(), (Vec2{5, 5}));
        EXPECT_NEAR(body->velocity().x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(body->velocity().y, c.velocity.y, 1e-4f);
        body->gameObject()->setActive(false);
    }
}

TEST_F(PortalTest, ContactsOutsidePlayAreIgnoredOnlyByHandlersThatSaySo) {
    // Leaving its box during the opening or after the result decides nothing...
    GameObject* o = engine.scene().createObject("Gem");
    auto* gem = o->addComponent<ObjectOutOtherObject>();
    gem->rid = o->addComponent<Rigidbody2D>();
    gem->rid->setConstraints(RigidbodyConstraints2D::FreezeAll);
    GameObject* rock = engine.scene().createObject("Rock");
    GameObject* box = engine.scene().createObject("boxOutGlass");
    LevelController& level = *game->levelController;
    // PLAY has to come last: it frees the gem's constraints and nothing freezes them again, so a
    // refused state after it would fail the first check.
    for (STATE state : {STATE::BEGIN, STATE::RESULT, STATE::PLAY}) {
        SCOPED_TRACE(static_cast<int>(state));
        game->state = state;
        level.typeTime = LevelController::TYPETIME::ENDTIMEKILL;
        Collision2D hit;
        hit.gameObject = rock;
        gem->onCollisionEnter(hit);
        hit.gameObject = box;
        gem->onTriggerExit(hit);
        const bool playing = state == STATE::PLAY;
        EXPECT_EQ(gem->rid->constraints() == RigidbodyConstraints2D::None, playing);
        EXPECT_EQ(level.typeTime == LevelController::TYPETIME::ENDTIMEWIN, playing);
    }

    // ...while portals and teleporters act whatever the state.
    game->state = STATE::BEGIN;
    Rigidbody2D* body = visitor("Rock");
    body->gameObject()->addComponent<ObjectController>()->rid = body;
    enter(*body);
    EXPECT_EQ(body->position(), (Vec2{5, 5}));

    GameObject* tp = engine.scene().createObject("Teleport");
    tp->setPosition({-2, 0, 0});
    auto* teleport = tp->addComponent<Teleport>();
    teleport->carrier = engine.scene().createObject("Carrier");
    teleport->endPos = engine.scene().createObject("End");
    teleport->endPos->setPosition({2, 3, 0});
    // The body stands (0.5, 0.25) from the teleporter at (-2, 0); added to the end point (2, 3)
    // this gives (2.5, 3.25).
    body->setPosition({-1.5f, 0.25f});
    body->setVelocity({1, 2});
    Collision2D c;
    c.gameObject = body->gameObject();
    c.rigidbody = body;
    teleport->onTriggerEnter(c);
    EXPECT_NEAR(distance(body->position(), {2.5f, 3.25f}), 0, 1e-5f)
        << "keeps its offset from the teleporter";
    EXPECT_EQ(body->velocity(), (Vec2{1, 2}));
    // The body must not be left hanging under the carrier, or it would follow that object's later
    // moves.
    EXPECT_EQ(body->gameObject()->parent(), nullptr);
}

}  // namespace
}  // namespace ink
