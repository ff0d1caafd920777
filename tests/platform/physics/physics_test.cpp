/*
 * Builds small scenes by hand, runs engine frames over them, mostly of 0.02 s, and checks what the
 * physics components and queries then report. A typical test drops a ball on a floor or post,
 * changes one thing and runs more frames. ContactLog turns callbacks into text such as "enter
 * Floor", so their order and number can be compared directly. Cases in a table share one engine
 * and the global layer rules, so those that build objects or alter rules undo that before the next
 * begins. The final test compares the float bits of whole runs.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

#include "build_paths.h"
#include "platform/core/engine.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace ink {
namespace {

// Listens on whichever object it is added to. Besides the text it keeps a copy of each
// Collision2D, so a test can look at normals and velocities after the frames have run.
struct ContactLog : Component {
    std::vector<std::string> events;
    std::vector<Collision2D> received;
    int whileInactive = 0;
    void note(const char* what, const Collision2D& c) {
        // Counts callbacks that arrive while the object is switched off; the test of handlers that
        // change objects during delivery requires this to stay zero.
        if (!gameObject()->activeInHierarchy()) ++whileInactive;
        // The name is that of the other party, so the comb logs "enter Floor" and the floor logs
        // "enter Comb" for the same contact.
        events.push_back(std::string(what) + " " + c.name());
        received.push_back(c);
    }
    void onCollisionEnter(const Collision2D& c) override { note("enter", c); }
    void onCollisionExit(const Collision2D& c) override { note("exit", c); }
    void onTriggerEnter(const Collision2D& c) override { note("trigger-enter", c); }
    void onTriggerExit(const Collision2D& c) override { note("trigger-exit", c); }
    // Matches the whole text, so "enter Rock" does not count "trigger-enter Rock".
    int count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    Engine engine;
    Scene& scene() { return engine.scene(); }
    PhysicsWorld& world() { return scene().system<PhysicsWorld>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02f);
    }

    // The position is local, so with a parent it is an offset: Hand at (0, 1) under a turned
    // Figure is placed by the figure's transform.
    GameObject* spawn(const std::string& name, Vec2 at, GameObject* parent = nullptr) {
        GameObject* o = scene().createObject(name, parent);
        o->setLocalPosition({at.x, at.y, 0});
        return o;
    }
    // A static floor whose top is at y = 0.
    BoxCollider2D* floor(const std::string& name = "Floor") {
        auto* box = spawn(name, {0, -0.5f})->addComponent<BoxCollider2D>();
        box->setSize({40, 1});
        return box;
    }
    // Adds the collider before the body. Resting on the floor, the centre ends near y = radius, so
    // 0.25 by default, which is why tests can tell a held ball from a fallen one by the sign of y.
    Rigidbody2D* ball(const std::string& name, Vec2 at, float radius = 0.25f) {
        GameObject* o = spawn(name, at);
        o->addComponent<CircleCollider2D>()->setRadius(radius);
        return o->addComponent<Rigidbody2D>();
    }
};

// Three teeth standing on y = 0 under a bar: one collider of several convex pieces.
const std::vector<Vec2> kComb{{-1.5f, 0},    {-1, 0},   {-1, 0.5f}, {-0.25f, 0.5f}, {-0.25f, 0}, {0.25f, 0},
                              {0.25f, 0.5f}, {1, 0.5f}, {1, 0},     {1.5f, 0},      {1.5f, 1},   {-1.5f, 1}};

// The comb's three teeth touch the floor as separate convex pieces, yet each side must hear of one
// contact for the collider pair: one enter on landing and one exit on leaving.
TEST_F(PhysicsTest, ContactBeginsAndEndsOncePerColliderPairEvenWithManyPieces) {
    BoxCollider2D* ground = floor();
    auto* groundLog = ground->gameObject()->addComponent<ContactLog>();
    GameObject* comb = spawn("Comb", {0, 0.05f});
    auto* shape = comb->addComponent<PolygonCollider2D>();  // before its body: order must not matter
    shape->setPath(kComb);
    auto* body = comb->addComponent<Rigidbody2D>();
    auto* combLog = comb->addComponent<ContactLog>();

    frames(60);
    EXPECT_GT(shape->shapeCount(), 2);
    // The collider existed first and must still find the body that was added to its object
    // afterwards.
    EXPECT_EQ(shape->attachedRigidbody(), body);
    EXPECT_EQ(combLog->events, std::vector<std::string>{"enter Floor"});
    EXPECT_EQ(groundLog->events, std::vector<std::string>{"enter Comb"});

    // Each party gets the collision from its own side: collider is the other one's, otherCollider
    // its own. The rigidbody is null here because the floor has none, while the floor's record
    // names the comb's body.
    const Collision2D& seenByComb = combLog->received[0];
    EXPECT_EQ(seenByComb.collider, ground);
    EXPECT_EQ(seenByComb.otherCollider, shape);
    EXPECT_EQ(seenByComb.gameObject, ground->gameObject());
    EXPECT_EQ(seenByComb.rigidbody, nullptr);
    EXPECT_GT(seenByComb.normal.y, 0.9f);  // from the floor towards the comb
    const Collision2D& seenByFloor = groundLog->received[0];
    EXPECT_EQ(seenByFloor.rigidbody, body);
    EXPECT_LT(seenByFloor.normal.y, -0.9f);
    EXPECT_LT(seenByFloor.relativeVelocity.y, 0);  // the comb was coming down

    comb->setPosition({0, 5, 0});  // a teleport lifts every tooth at once
    // The exit is reported by the next physics step, not by setPosition itself, so one frame has
    // to pass.
    frames(1);
    EXPECT_EQ(combLog->events, (std::vector<std::string>{"enter Floor", "exit Floor"}));
    EXPECT_EQ(groundLog->events, (std::vector<std::string>{"enter Comb", "exit Comb"}));
}

// The ball starts above a trigger box and must pass through it to the floor. The gate logs only
// trigger events, and the ball logs an ordinary enter only for the solid floor.
TEST_F(PhysicsTest, TriggersReportOverlapsAndPushNothing) {
    auto* gate = spawn("Gate", {0, 2})->addComponent<BoxCollider2D>();
    gate->setIsTrigger(true);
    auto* gateLog = gate->gameObject()->addComponent<ContactLog>();
    floor();
    Rigidbody2D* rock = ball("Rock", {0, 4});
    auto* rockLog = rock->gameObject()->addComponent<ContactLog>();

    // These 2 s give the ball time to pass the gate, land and settle, so its height can be
    // compared with its radius.
    frames(100);
    EXPECT_EQ(gateLog->events, (std::vector<std::string>{"trigger-enter Rock", "trigger-exit Rock"}));
    EXPECT_EQ(rockLog->events,
              (std::vector<std::string>{"trigger-enter Gate", "trigger-exit Gate", "enter Floor"}));
    EXPECT_NEAR(rock->position().y, 0.25f, 0.02f);  // fell through the gate onto the floor
}

// The post has no body and so never moves by itself. A dynamic mover touching it is reported
// whether it is solid or a trigger, while a kinematic one is not reported in either form.
TEST_F(PhysicsTest, ContactsNeedAtLeastOneDynamicBody) {
    struct Case {
        BodyType mover;
        bool moverIsTrigger;
        bool expectContact;
    };
    for (Case c : {Case{BodyType::Dynamic, false, true}, Case{BodyType::Dynamic, true, true},
                   Case{BodyType::Kinematic, false, false}, Case{BodyType::Kinematic, true, false}}) {
        SCOPED_TRACE(std::string(enumNames(c.mover)[static_cast<int>(c.mover)]) +
                     (c.moverIsTrigger ? " trigger" : ""));
        auto* post = spawn("Post", {0, 0})->addComponent<BoxCollider2D>();
        auto* log = post->gameObject()->addComponent<ContactLog>();
        Rigidbody2D* mover = ball("Mover", {-2, 0});
        mover->gameObject()->getComponent<CircleCollider2D>()->setIsTrigger(c.moverIsTrigger);
        mover->setBodyType(c.mover);
        mover->setGravityScale(0);
        // At 5 m/s the ball covers up to 5 m in the 50 frames. Its leading edge starts at x =
        // -1.75 and the post's face is at -0.5, so they meet after 1.25 m, or 0.25 s.
        mover->setVelocity({5, 0});
        frames(50);
        // Adds both kinds of enter, because the trigger flag decides which one a dynamic mover
        // produces.
        EXPECT_EQ(log->count("enter Mover") + log->count("trigger-enter Mover") > 0, c.expectContact);
        // Removed at once so that the next case does not start with two posts in the same place.
        scene().destroyImmediate(post->gameObject());
        scene().destroyImmediate(mover->gameObject());
    }
}

// Whether two layers collide depends on the authored matrix and on ignores set while running. The
// cases apply each before the objects exist, during contact, or set and then undone.
TEST_F(PhysicsTest, LayerMatrixAndRunTimeIgnoresDecideWhoCollides) {
    constexpr int kBallLayer = 20, kFloorLayer = 21, kOtherLayer = 22;
    enum class Rule {
        None,
        AuthoredMatrix,
        IgnoreBefore,
        IgnoreWhileResting,
        MoveToIgnoredLayer,
        IgnoreThenUndo
    };
    struct Case {
        const char* name;
        Rule rule;
        bool restsOnFloor;
        // Asks only about the ball and floor layers. In the case that moves the ball to a third
        // layer this pair still collides, although the ball falls through.
        bool layersStillCollide;
    };
    for (Case c : {Case{"colliding layers", Rule::None, true, true},
                   Case{"matrix says no", Rule::AuthoredMatrix, false, false},
                   Case{"ignored before", Rule::IgnoreBefore, false, false},
                   Case{"ignored while resting", Rule::IgnoreWhileResting, false, false},
                   Case{"moved to an ignored layer", Rule::MoveToIgnoredLayer, false, true},
                   Case{"ignore undone", Rule::IgnoreThenUndo, true, true}}) {
        SCOPED_TRACE(c.name);
        auto& settings = ProjectSettings::instance();
        if (c.rule == Rule::AuthoredMatrix) settings.setLayersCollide(kBallLayer, kFloorLayer, false);
        if (c.rule == Rule::IgnoreBefore || c.rule == Rule::IgnoreThenUndo)
            Physics2D::ignoreLayerCollision(kBallLayer, kFloorLayer);
        if (c.rule == Rule::IgnoreThenUndo) Physics2D::ignoreLayerCollision(kBallLayer, kFloorLayer, false);
        if (c.rule == Rule::MoveToIgnoredLayer) Physics2D::ignoreLayerCollision(kOtherLayer, kFloorLayer);

        BoxCollider2D* ground = floor();
        ground->gameObject()->setLayer(kFloorLayer);
        auto* groundLog = ground->gameObject()->addComponent<ContactLog>();
        Rigidbody2D* rock = ball("Rock", {0, 0.3f});
        rock->gameObject()->setLayer(kBallLayer);
        frames(30);
        // Applied after 30 frames, when the ball already rests on the floor. The existing contact
        // has to end as well, or the ball would stay up on a pair that no longer collides.
        if (c.rule == Rule::IgnoreWhileResting) Physics2D::ignoreLayerCollision(kBallLayer, kFloorLayer);
        if (c.rule == Rule::MoveToIgnoredLayer) rock->gameObject()->setLayer(kOtherLayer);
        frames(30);

        EXPECT_EQ(rock->position().y > 0, c.restsOnFloor);
        EXPECT_EQ(Physics2D::layersCollide(kBallLayer, kFloorLayer), c.layersStillCollide);
        // Only these two cases touch first and then lose the contact, so only they owe the floor
        // an exit. Balls that never collided, and balls still resting, give none.
        bool touchedFirst = c.rule == Rule::IgnoreWhileResting || c.rule == Rule::MoveToIgnoredLayer;
        EXPECT_EQ(groundLog->count("exit Rock"), touchedFirst ? 1 : 0);

        // The matrix and the ignores are global and outlast the scene's objects, so every pair a
        // case may have altered is set back here, whichever rule it used.
        settings.setLayersCollide(kBallLayer, kFloorLayer, true);
        for (int layer : {kBallLayer, kOtherLayer})
            Physics2D::ignoreLayerCollision(layer, kFloorLayer, false);
        scene().destroyImmediate(ground->gameObject());
        scene().destroyImmediate(rock->gameObject());
    }
}

// Uses the game's own settings file, so the expected pairs follow what is authored there. Each
// pair is checked twice: by asking the layer rule, and by dropping a ball to see whether the floor
// holds it.
TEST_F(PhysicsTest, ProjectSettingsFileDecidesWhichNamedLayersCollide) {
    auto& settings = ProjectSettings::instance();
    ASSERT_TRUE(settings.load(INKGUARD_RESOURCES_DIR "/ProjectSettings.json"));
    EXPECT_EQ(settings.layer("Drawing"), 14);
    EXPECT_EQ(settings.layer("Default"), 0);
    // Stops the test if the name is not known, before a negative number could be used as a layer.
    ASSERT_GE(settings.layer("OnDraw"), 0);
    struct Case {
        const char* ball;
        const char* floor;
        bool collide;
    };
    for (Case c :
         {Case{"Default", "Default", true}, Case{"Drawing", "Default", true}, Case{"OnDraw", "Drawing", true},
          Case{"OnDraw", "OnDraw", false}, Case{"Hint", "Default", false}, Case{"Drawing", "Hint", false}}) {
        SCOPED_TRACE(std::string(c.ball) + " on " + c.floor);
        int ballLayer = settings.layer(c.ball), floorLayer = settings.layer(c.floor);
        EXPECT_EQ(Physics2D::layersCollide(ballLayer, floorLayer), c.collide);
        BoxCollider2D* ground = floor();
        ground->gameObject()->setLayer(floorLayer);
        Rigidbody2D* rock = ball("Rock", {0, 0.5f});
        rock->gameObject()->setLayer(ballLayer);
        frames(30);
        EXPECT_EQ(rock->position().y > 0, c.collide);
        // A point query by layer sees only what its mask names.
        EXPECT_EQ(Physics2D::overlapPoint({0, -0.5f}, settings.maskOf({c.floor})), ground);
        EXPECT_EQ(Physics2D::overlapPoint({0, -0.5f}, kAllLayers & ~settings.maskOf({c.floor})), nullptr);
        scene().destroyImmediate(ground->gameObject());
        scene().destroyImmediate(rock->gameObject());
    }
}

// A sleeping body is not simulated, so whatever takes its support away has to wake it, or it would
// hang in the air. Waking or pushing it without removing the support must not make it fall.
TEST_F(PhysicsTest, RestingBodiesSleepAndWakeWhenWhatHoldsThemChanges) {
    enum class Change {
        None,
        DeactivateSupport,
        DisableSupportCollider,
        MoveSupport,
        RemoveSupport,
        WakeUp,
        Push
    };
    struct Case {
        const char* name;
        Change change;
        bool falls;
    };
    for (Case c :
         {Case{"left alone", Change::None, false}, Case{"support hidden", Change::DeactivateSupport, true},
          Case{"support collider off", Change::DisableSupportCollider, true},
          Case{"support moved away", Change::MoveSupport, true},
          Case{"support removed", Change::RemoveSupport, true}, Case{"woken", Change::WakeUp, false},
          Case{"pushed", Change::Push, false}}) {
        SCOPED_TRACE(c.name);
        BoxCollider2D* support = floor("Support");
        Rigidbody2D* rock = ball("Rock", {0, 0.26f});
        frames(100);
        // The later checks mean nothing if the ball is still awake, so the test stops here when
        // 100 frames were not enough for it to fall asleep.
        ASSERT_FALSE(rock->isAwake());
        float restY = rock->position().y;
        switch (c.change) {
            case Change::None:
                break;
            case Change::DeactivateSupport:
                support->gameObject()->setActive(false);
                break;
            case Change::DisableSupportCollider:
                support->setEnabled(false);
                break;
            case Change::MoveSupport:
                support->gameObject()->setPosition({0, -5, 0});
                break;
            case Change::RemoveSupport:
                // Unlike the other changes, this takes effect only when the frame ends, so the
                // waking has to happen during the frames that follow.
                scene().destroy(support->gameObject());
                break;
            case Change::WakeUp:
                rock->wakeUp();
                break;
            case Change::Push:
                rock->addForce({100, 0});
                break;
        }
        if (c.change == Change::WakeUp || c.change == Change::Push) {
            // Checked before another frame runs: both calls wake the body themselves and do not
            // wait for the next step.
            EXPECT_TRUE(rock->isAwake());
        }
        frames(20);
        EXPECT_EQ(rock->position().y < restY - 0.5f, c.falls);
        if (c.change == Change::Push) {
            // The force acts for one step: 100 N over 0.02 s on a mass of 1 gives about 2 m/s
            // sideways, enough to pass 0.1 m within 20 frames even with some friction.
            EXPECT_GT(rock->position().x, 0.1f);
        }
        // The support may be inactive or already destroyed by now, so it is looked up again by
        // name, inactive objects included, rather than through the old pointer.
        for (auto* o : {scene().find("Support", true), rock->gameObject()})
            if (o) scene().destroyImmediate(o);
    }

    // Put to sleep in mid-air, a body hangs there until woken.
    Rigidbody2D* rock = ball("Rock", {0, 5});
    // Brings the body into the world before it is put to sleep. The limit of 4.99 below leaves
    // room for this one step of falling.
    frames(1);
    rock->sleep();
    frames(10);
    EXPECT_FALSE(rock->isAwake());
    EXPECT_GT(rock->position().y, 4.99f);
    rock->wakeUp();
    frames(10);
    EXPECT_LT(rock->position().y, 4.9f);
}

// Plain segments stop a ball from either side, so their drawing direction makes no difference. A
// chain stops it from one side only, so its direction decides whether the ball stays up.
TEST_F(PhysicsTest, EdgesHoldFromBothSidesAndChainsFromTheirSolidSideEvenMirrored) {
    struct Case {
        const char* name;
        bool chain;
        bool rightToLeft;  // a chain is solid on the right of its direction: above when drawn right to left
        bool mirrored;
        bool holds;
    };
    for (Case c :
         {Case{"segments", false, false, false, true}, Case{"segments reversed", false, true, false, true},
          Case{"chain right to left", true, true, false, true},
          Case{"chain left to right", true, false, false, false},
          Case{"chain right to left, mirrored", true, true, true, true},
          Case{"chain left to right, mirrored", true, false, true, false}}) {
        SCOPED_TRACE(c.name);
        GameObject* ground = spawn("Ground", {0, 0});
        // The half turn about y swaps left and right on screen. The points are symmetric about x =
        // 0, so the ground has the same outline and only the drawing direction is reversed.
        if (c.mirrored) ground->setLocalEulerAngles({0, 180, 0});
        auto* edge = ground->addComponent<EdgeCollider2D>();
        // A low mound with a flat top from x = -1 to 1 at height 0.1; the ball drops on the flat
        // part, so it is held without rolling off the end.
        std::vector<Vec2> points{{-2, 0}, {-1, 0.1f}, {1, 0.1f}, {2, 0}};
        if (c.rightToLeft) std::reverse(points.begin(), points.end());
        edge->setPoints(points);
        edge->setChain(c.chain);
        Rigidbody2D* rock = ball("Rock", {0.2f, 1});
        frames(60);
        // Mirroring runs the line the other way on screen; its solid side stays on top.
        EXPECT_EQ(rock->position().y > 0, c.holds);
        scene().destroyImmediate(ground);
        scene().destroyImmediate(rock->gameObject());
    }
}

TEST_F(PhysicsTest, ConcavePolygonHoldsABallInsideItsCup) {
    // A thick V: the hull would be a triangle and the ball would rest on its top edge.
    auto* cup = spawn("Cup", {0, 0})->addComponent<PolygonCollider2D>();
    // The inner faces meet at (0, 0.4) at 45 degrees. A ball of radius 0.2 touching both has its
    // centre at 0.4 + 0.2 * 1.414, about 0.68, between the limits of 0.4 and 1.0 checked below.
    cup->setPath({{-2, 2}, {-1.6f, 2}, {0, 0.4f}, {1.6f, 2}, {2, 2}, {0, 0}});
    Rigidbody2D* rock = ball("Rock", {0.3f, 3}, 0.2f);
    frames(200);
    // A single convex shape cannot have this hollow, so more than one piece shows that the outline
    // was split.
    EXPECT_GT(cup->shapeCount(), 1);
    EXPECT_NEAR(rock->position().x, 0, 0.05f);
    EXPECT_LT(rock->position().y, 1.0f);  // well inside the cup
    EXPECT_GT(rock->position().y, 0.4f);  // but on its inner faces
}

TEST_F(PhysicsTest, PointQueriesFilterByLayerAndSeeTriggers) {
    constexpr int kSolidLayer = 3, kTriggerLayer = 6;
    auto* solid = spawn("Solid", {0, 0})->addComponent<BoxCollider2D>();
    solid->gameObject()->setLayer(kSolidLayer);
    auto* zone = spawn("Zone", {0.5f, 0})->addComponent<CircleCollider2D>();
    zone->setIsTrigger(true);
    zone->gameObject()->setLayer(kTriggerLayer);
    // Queried in the frame they were made, before any physics step.
    struct Case {
        Vec2 point;
        unsigned mask;
        Collider2D* expected;
    };
    // The two shapes overlap: (0.2, 0) lies in both, (-0.4, 0) only in the box and (0.9, 0) only
    // in the circle. Where both match, the mask alone picks the result.
    for (Case c : {Case{{0.2f, 0}, 1u << kSolidLayer, solid}, Case{{0.2f, 0}, 1u << kTriggerLayer, zone},
                   Case{{-0.4f, 0}, kAllLayers, solid}, Case{{0.9f, 0}, kAllLayers, zone},
                   Case{{0.9f, 0}, 1u << kSolidLayer, nullptr}, Case{{3, 3}, kAllLayers, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " mask " << c.mask);
        EXPECT_EQ(Physics2D::overlapPoint(c.point, c.mask), c.expected);
        // With no direction and no length the ray acts as a point query, so it must agree with
        // overlapPoint in every case, including the misses.
        RaycastHit2D hit = Physics2D::raycast(c.point, {}, 0, c.mask);
        EXPECT_EQ(hit.collider, c.expected);
    }
    auto both = Physics2D::overlapPointAll({0.2f, 0});
    EXPECT_EQ(both.size(), 2u);

    // Starts 3 m to the left and meets the box face at x = -0.5 after 2.5 m. The circle lies
    // further along, so the box is the nearer hit.
    RaycastHit2D hit = Physics2D::raycast({-3, 0}, {1, 0});
    EXPECT_EQ(hit.collider, solid);
    EXPECT_NEAR(hit.point.x, -0.5f, 0.02f);
    EXPECT_NEAR(hit.distance, 2.5f, 0.02f);
}

TEST_F(PhysicsTest, BadConvexPiecesAreDroppedNotTurnedIntoBoxes) {
    auto* shape = spawn("Shard", {0, 0})->addComponent<PolygonCollider2D>();
    // Pieces are judged one by one: four cannot become a valid convex polygon and are left out,
    // while the first is kept. It lies away from the others so that the point queries can tell
    // them apart.
    shape->setConvexPieces({
        {{2, 0}, {3, 0}, {2, 1}},                // fine
        {{0, 0}, {0.5f, 0}, {1, 0}},             // collinear
        {{0, 0}, {0.001f, 0}, {0, 0.001f}},      // below the weld distance
        {{0, 0}, {1, 0}, {0.2f, 0.2f}, {0, 1}},  // not convex
        {{0, 0}, {1, 0}},                        // two points
    });
    frames(1);
    EXPECT_EQ(shape->shapeCount(), 1);
    // The engine's stand-in for a bad polygon is a 2 m box around the body.
    EXPECT_EQ(Physics2D::overlapPoint({0.5f, 0.5f}), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({2.2f, 0.2f}), shape);
}

// On a body of mass 1, a force of 400 adds 400 * 0.02 = 8 m/s, but only when the step runs. An
// impulse of 4 changes the velocity by 4 m/s inside the call.
TEST_F(PhysicsTest, ForceActsForOneStepAndImpulseAtOnce) {
    struct Case {
        ForceMode mode;
        float push;
        float beforeStep;
        float afterStep;
    };
    for (Case c : {Case{ForceMode::Force, 400, 0, 8}, Case{ForceMode::Impulse, 4, 4, 4}}) {
        SCOPED_TRACE(c.mode == ForceMode::Force ? "force" : "impulse");
        Rigidbody2D* rock = ball("Rock", {0, 10});
        rock->setGravityScale(0);
        // The body has to be in the world first; the next test covers a force given before that.
        frames(1);
        rock->addForce({c.push, 0}, c.mode);
        EXPECT_FLOAT_EQ(rock->velocity().x, c.beforeStep);
        frames(1);
        EXPECT_NEAR(rock->velocity().x, c.afterStep, 1e-4f);
        // A second step with nothing added: had the force been kept, the speed would rise to 16.
        frames(1);
        EXPECT_NEAR(rock->velocity().x, c.afterStep, 1e-4f);  // a force does not linger
        scene().destroyImmediate(rock->gameObject());
    }
}

// No frame runs between creating the body and pushing it, so the force has to be held until the
// body enters the world. It then gives the same 400 * 0.02 = 8 m/s as on a body that was already
// there.
TEST_F(PhysicsTest, ForceOnANewBodyWaitsForItsFirstStep) {
    Rigidbody2D* rock = ball("Rock", {0, 10});
    rock->setGravityScale(0);
    rock->addForce({400, 0});
    frames(1);
    EXPECT_NEAR(rock->velocity().x, 8, 1e-4f);
}

// Values set by hand must win over those derived from the shapes, also when a later collider makes
// the body recompute its mass data.
TEST_F(PhysicsTest, SetMassAndCentreOfMassSurviveAddedColliders) {
    GameObject* plank = spawn("Plank", {0, 5});
    plank->addComponent<BoxCollider2D>();
    auto* body = plank->addComponent<Rigidbody2D>();
    body->setGravityScale(0);
    frames(1);
    EXPECT_FLOAT_EQ(body->mass(), 1);  // authored mass, not the area
    body->setMass(5);
    body->setCenterOfMass({0.5f, 0});
    // A unit square of mass 1 has inertia (1 + 1) / 12 = 1/6, and mass 5 scales that to 5/6.
    // Moving the centre of mass by 0.5 does not alter this figure.
    EXPECT_NEAR(body->inertia(), 5.0f / 6.0f, 1e-4f);

    // The new box sits on a child object and joins the parent's body. From the shapes alone the
    // centre would move to x = 1; the 0.5 set by hand has to stay.
    spawn("Extra", {2, 0}, plank)->addComponent<BoxCollider2D>();
    frames(1);
    EXPECT_FLOAT_EQ(body->mass(), 5);
    EXPECT_NEAR(body->centerOfMass().x, 0.5f, 1e-6f);
    EXPECT_NEAR(body->centerOfMass().y, 0, 1e-6f);
    // Two unit boxes 2 m apart, scaled from their own mass of 2 up to 5.
    EXPECT_NEAR(body->inertia(), (2.0f / 6.0f + 2.0f) * 5.0f / 2.0f, 1e-3f);
}

// Turning an object about y mirrors it in the 2D plane. Colliders on it and on its children have
// to follow, both while it stands still and after a body has rotated it.
TEST_F(PhysicsTest, HalfTurnAboutYMirrorsCollidersAndRotation) {
    GameObject* figure = spawn("Figure", {0, 0});
    figure->setLocalEulerAngles({0, 180, 0});
    auto* nose = figure->addComponent<BoxCollider2D>();
    nose->setSize({0.4f, 0.4f});
    nose->setOffset({1, 0});
    auto* hand = spawn("Hand", {0, 1}, figure)->addComponent<PolygonCollider2D>();
    // The point (0.85, 0.1) is inside this triangle. With the child's offset of 1 and the mirrored
    // x it appears in the world at (-0.85, 1.1), where the query looks for it.
    hand->setPath({{0.5f, 0}, {1, 0}, {1, 0.5f}});  // a triangle right of the hand's origin

    EXPECT_EQ(Physics2D::overlapPoint({-1, 0}), nose);
    EXPECT_EQ(Physics2D::overlapPoint({1, 0}), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({-0.85f, 1.1f}), hand);
    EXPECT_EQ(Physics2D::overlapPoint({0.85f, 1.1f}), nullptr);

    auto* body = figure->addComponent<Rigidbody2D>();
    body->setGravityScale(0);
    body->setAngularDrag(0);
    // Without drag the rate stays constant, so 25 frames or 0.5 s at 90 degrees per second turn
    // the body by 45 degrees.
    body->setAngularVelocity(90);
    frames(25);
    // The body turned a quarter counter-clockwise; the mirrored object's own z runs the other way.
    EXPECT_NEAR(body->rotation(), 45, 0.5f);
    EXPECT_NEAR(figure->localEulerAngles().z, -45, 0.5f);
    // Takes the point through the object's own matrix and asks physics what is there, so the drawn
    // pose and the collider's pose are checked against each other.
    Vec2 noseWorld = figure->worldMatrix().apply(Vec2{1, 0});
    EXPECT_EQ(Physics2D::overlapPoint(noseWorld), nose);
    Vec2 handWorld = hand->gameObject()->worldMatrix().apply(Vec2{0.85f, 0.1f});
    EXPECT_EQ(Physics2D::overlapPoint(handWorld), hand);
}

// Changing a collider's outline or its body's type while something rests on it must not be heard
// as the contact ending and starting again.
TEST_F(PhysicsTest, ReshapingAColliderOrChangingItsBodyTypeKeepsItsContacts) {
    enum class Change { Reshape, KinematicToDynamic };
    for (Change change : {Change::Reshape, Change::KinematicToDynamic}) {
        SCOPED_TRACE(change == Change::Reshape ? "reshape" : "kinematic to dynamic");
        // A ball resting on a stroke-like strip that lies on the floor.
        BoxCollider2D* ground = floor();
        // The strip's top is at 0.1 and the ball's radius is 0.25, so the ball starts at its
        // resting height.
        Rigidbody2D* rock = ball("Rock", {0, 0.35f});
        auto* rockLog = rock->gameObject()->addComponent<ContactLog>();
        GameObject* strip = spawn("Strip", {0, 0});
        auto* outline = strip->addComponent<PolygonCollider2D>();
        outline->setPath({{-1, 0}, {1, 0}, {1, 0.1f}, {-1, 0.1f}});
        auto* body = strip->addComponent<Rigidbody2D>();
        body->setBodyType(BodyType::Kinematic);
        frames(40);  // long enough for the ball to fall asleep
        // One change per frame for ten frames in the reshape case, widening the strip from 1.0 to
        // 1.9 on the right. The ball at x = 0 stays over it throughout, so no new outline gives a
        // reason for an exit.
        for (int i = 0; i < 10; ++i) {
            if (change == Change::Reshape)
                outline->setPath({{-1, 0}, {1.0f + 0.1f * i, 0}, {1.0f + 0.1f * i, 0.1f}, {-1, 0.1f}});
            if (change == Change::KinematicToDynamic && i == 5) body->setBodyType(BodyType::Dynamic);
            frames(1);
        }
        EXPECT_EQ(rockLog->count("enter Strip"), 1);
        EXPECT_EQ(rockLog->count("exit Strip"), 0);
        // A real separation at the end: exactly one exit shows that the earlier silence was not
        // caused by lost events.
        strip->setPosition({0, 10, 0});
        frames(1);
        EXPECT_EQ(rockLog->count("exit Strip"), 1);
        for (GameObject* o : {ground->gameObject(), rock->gameObject(), strip}) scene().destroyImmediate(o);
    }
}

// What a contact handler may do to its own object, and what the parties see.
enum class HandlerAction {
    RemoveNow,
    Deactivate,
    RemoveAtFrameEnd,
    DisableCollider,
    MoveAway,
    ChangeLayer,
    Push
};

// Has to sit on a child object, because it acts on the parent that carries the body. This puts the
// change between two deliveries of one contact: the collider's own object first, the body's object
// after it.
struct ActOnFirstContact : Component {
    HandlerAction action{};
    bool done = false;
    void onCollisionEnter(const Collision2D&) override {
        if (done) return;
        // Set before acting, so a contact that arrives later, or as a result of the action, does
        // nothing more.
        done = true;
        GameObject* root = gameObject()->parent();
        switch (action) {
            case HandlerAction::RemoveNow:
                // This destroys the running component along with its object, so nothing after the
                // switch may touch its members.
                root->scene()->destroyImmediate(root);
                break;
            case HandlerAction::Deactivate:
                root->setActive(false);
                break;
            case HandlerAction::RemoveAtFrameEnd:
                root->scene()->destroy(root);
                break;
            case HandlerAction::DisableCollider:
                getComponent<CircleCollider2D>()->setEnabled(false);
                break;
            case HandlerAction::MoveAway:
                root->setPosition({0, 20, 0});
                break;
            case HandlerAction::ChangeLayer:
                gameObject()->setLayer(30);
                break;
            case HandlerAction::Push:
                // An impulse of 20 on a body of mass 1 sends it up at nearly 20 m/s, so it leaves
                // the floor and is still in the air when the test's 40 frames are over.
                root->getComponent<Rigidbody2D>()->addForce({0, 20}, ForceMode::Impulse);
                break;
        }
    }
};

TEST_F(PhysicsTest, HandlersMayRemoveMoveOrSwitchOffPartiesDuringDelivery) {
    struct Case {
        const char* name;
        HandlerAction action;
        int rootEnters;  // the body's object, delivered after the collider's own object
        int floorExits;  // the contact ending after the handler's change
    };
    // An object removed or switched off at once must not receive the delivery still pending for
    // the root, hence 0 enters. Removal at frame end leaves the root active during delivery, so it
    // still gets its enter. Both removals owe the floor no exit, while every change that leaves
    // the object existing ends in one.
    for (Case c :
         {Case{"remove now", HandlerAction::RemoveNow, 0, 0},
          Case{"deactivate", HandlerAction::Deactivate, 0, 1},
          Case{"remove at frame end", HandlerAction::RemoveAtFrameEnd, 1, 0},
          Case{"disable collider", HandlerAction::DisableCollider, 1, 1},
          Case{"move away", HandlerAction::MoveAway, 1, 1},
          Case{"change layer", HandlerAction::ChangeLayer, 1, 1}, Case{"push", HandlerAction::Push, 1, 1}}) {
        SCOPED_TRACE(c.name);
        // Prepares layer 30 for the case that moves the collider there. The other cases never use
        // that layer, so the rule does not affect them.
        Physics2D::ignoreLayerCollision(30, 0);
        BoxCollider2D* ground = floor();
        auto* floorLog = ground->gameObject()->addComponent<ContactLog>();
        // The collider sits on a child; the body and a second listener on the root.
        GameObject* root = spawn("Rock", {0, 0.3f});
        root->addComponent<Rigidbody2D>();
        auto* rootLog = root->addComponent<ContactLog>();
        GameObject* hitBox = spawn("HitBox", {0, 0}, root);
        hitBox->addComponent<CircleCollider2D>()->setRadius(0.25f);
        hitBox->addComponent<ActOnFirstContact>()->action = c.action;
        // Two of the cases destroy the root during the frames. The Ref then becomes null, and it
        // guards every later use of the raw root and rootLog pointers.
        Ref<GameObject> rootRef(root);

        frames(40);
        if (rootRef) {
            EXPECT_EQ(rootLog->count("enter Floor"), c.rootEnters);
            EXPECT_EQ(rootLog->whileInactive, 0);
        }
        EXPECT_EQ(floorLog->count("exit HitBox"), c.floorExits);
        EXPECT_EQ(rootRef.get() != nullptr,
                  c.action != HandlerAction::RemoveNow && c.action != HandlerAction::RemoveAtFrameEnd);

        Physics2D::ignoreLayerCollision(30, 0, false);
        scene().destroyImmediate(ground->gameObject());
        if (rootRef) scene().destroyImmediate(rootRef.get());
    }
}

// A frozen axis must keep exactly the same float while a hit pushes against it, hence == and no
// tolerance. The same comparisons require the free axes to have changed, so a post that did not
// move at all would fail too.
TEST_F(PhysicsTest, FrozenAxesKeepTheirValuesWhileStillTouching) {
    struct Case {
        const char* name;
        RigidbodyConstraints2D constraints;
        bool xHeld, yHeld, rotationHeld;
    };
    for (Case c : {Case{"x", RigidbodyConstraints2D::FreezePositionX, true, false, false},
                   Case{"y", RigidbodyConstraints2D::FreezePositionY, false, true, false},
                   Case{"all", RigidbodyConstraints2D::FreezeAll, true, true, true}}) {
        SCOPED_TRACE(c.name);
        GameObject* post = spawn("Post", {0, 2});
        post->addComponent<BoxCollider2D>()->setSize({0.5f, 1});
        auto* log = post->addComponent<ContactLog>();
        auto* body = post->addComponent<Rigidbody2D>();
        body->setConstraints(c.constraints);
        // Gives the post a speed along both axes, so a frozen one has something to suppress even
        // before the rock arrives.
        body->setVelocity({1, 1});
        // A rock comes in from the left and strikes the post above its centre.
        Rigidbody2D* rock = ball("Rock", {-1.5f, 2.3f});
        rock->setGravityScale(0);
        rock->setVelocity({6, 0});
        frames(1);
        // Read after the first frame, so the comparison starts from the pose of a body that is
        // already being simulated.
        Vec2 start = body->position();
        frames(30);
        EXPECT_EQ(log->count("enter Rock"), 1);
        EXPECT_EQ(body->position().x == start.x, c.xHeld);
        EXPECT_EQ(body->position().y == start.y, c.yHeld);
        EXPECT_EQ(body->rotation() == 0, c.rotationHeld);
        scene().destroyImmediate(post);
        scene().destroyImmediate(rock->gameObject());
    }
}

// With gravity off and a trigger collider, nothing but the joint can move the body. It has 100
// frames, or 2 s, to cover the way to (3, 1) and come to rest within 0.01.
TEST_F(PhysicsTest, TargetJointPullsItsBodyToTheTarget) {
    GameObject* pointer = spawn("MousePointer", {0, 0});
    pointer->addComponent<CircleCollider2D>()->setIsTrigger(true);
    auto* body = pointer->addComponent<Rigidbody2D>();
    body->setGravityScale(0);
    auto* joint = pointer->addComponent<TargetJoint2D>();
    joint->setTarget({3, 1});
    frames(100);
    EXPECT_TRUE(joint->inWorld());
    EXPECT_NEAR(pointer->position().x, 3, 0.01f);
    EXPECT_NEAR(pointer->position().y, 1, 0.01f);
}

// The hinge pins the board at its position while the board swings about that point. Switching the
// joint off takes it out of the world and lets the board fall; switching it on again must create a
// working joint.
TEST_F(PhysicsTest, HingeHoldsItsBoardUntilDisabledAndAgainWhenReenabled) {
    GameObject* board = spawn("Board", {0, 5});
    board->addComponent<BoxCollider2D>()->setSize({4, 0.2f});
    auto* body = board->addComponent<Rigidbody2D>();
    body->setCenterOfMass({1, 0});  // heavier on the right: it swings down clockwise
    auto* hinge = board->addComponent<HingeJoint2D>();
    frames(50);
    EXPECT_NEAR(body->position().x, 0, 0.01f);
    EXPECT_NEAR(body->position().y, 5, 0.01f);
    // The weight 1 m to the right of the pin turns the board clockwise, which counts as a negative
    // angle.
    EXPECT_LT(hinge->jointAngle(), -10);

    hinge->setEnabled(false);
    frames(30);
    EXPECT_LT(body->position().y, 4);
    EXPECT_FALSE(hinge->inWorld());

    hinge->setEnabled(true);
    frames(1);
    // The reference is read one frame after the joint returns, at the place the board had fallen
    // to, and not at the original (0, 5).
    Vec2 held = body->position();
    frames(20);
    EXPECT_NEAR(body->position().x, held.x, 0.05f);
    EXPECT_NEAR(body->position().y, held.y, 0.05f);
}

// Two runs of the same scene in two engines, one after the other.
std::vector<uint32_t> simulateMixedScene(float frameTime = 0.02f) {
    // A fresh engine per call, so nothing from an earlier run can affect the next one.
    Engine engine;
    Scene& scene = engine.scene();
    scene.createObject("Floor")->addComponent<BoxCollider2D>()->setSize({20, 1});
    for (int i = 0; i < 24; ++i) {
        GameObject* o = scene.createObject("Body" + std::to_string(i));
        // Rows of ten, 0.6 apart, stacked 0.8 higher each time: i = 23 is column 3 of row 2, at x
        // = -1.2 and y = 3.6. With the growing tilt, the bodies collide in many different ways on
        // the way down.
        o->setLocalPosition(
            {-3.0f + 0.6f * static_cast<float>(i % 10), 2.0f + 0.8f * static_cast<float>(i / 10), 0});
        o->setLocalEulerAngles({0, 0, 7.0f * static_cast<float>(i)});
        // The remainder picks box, circle or comb, which gives eight of each. The combs add bodies
        // made of several pieces.
        if (i % 3 == 0) o->addComponent<BoxCollider2D>()->setSize({0.4f, 0.3f});
        if (i % 3 == 1) o->addComponent<CircleCollider2D>()->setRadius(0.2f);
        if (i % 3 == 2) {
            auto* comb = o->addComponent<PolygonCollider2D>();
            std::vector<Vec2> small;
            for (Vec2 p : kComb) small.push_back(p * 0.2f);
            comb->setPath(small);
        }
        o->addComponent<Rigidbody2D>();
    }
    // Whole physics steps at any frame rate: the frames only decide when steps run.
    while (engine.time.fixedTime < 3.0 - 0.01) engine.frame(frameTime);
    // All runs must stop after exactly 150 steps, or their poses could not be compared. The loop's
    // limit of 2.99 lies between steps, so a small rounding error in fixedTime neither adds a step
    // nor drops one.
    EXPECT_EQ(std::llround(engine.time.fixedTime / 0.02), 150);
    std::vector<uint32_t> bits;
    for (auto* rb : scene.findComponents<Rigidbody2D>()) {
        for (float v :
             {rb->position().x, rb->position().y, rb->rotation(), rb->gameObject()->localEulerAngles().z})
            bits.push_back(std::bit_cast<uint32_t>(v));
    }
    return bits;
}

TEST(PhysicsDeterminism, SameSceneGivesBitwiseIdenticalPoses) {
    std::vector<uint32_t> first = simulateMixedScene();
    std::vector<uint32_t> second = simulateMixedScene();
    // Four floats for each of the 24 bodies. Without this check two empty results would pass as
    // identical.
    ASSERT_EQ(first.size(), 24u * 4u);
    EXPECT_EQ(first, second);
    // Frame times shorter and longer than the 0.02 s step: some frames run no step and some run
    // two, yet the steps themselves must come out the same.
    for (float frameTime : {1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 144.0f}) {
        SCOPED_TRACE(frameTime);
        EXPECT_EQ(simulateMixedScene(frameTime), first);
    }
}

}  // namespace
}  // namespace ink
