/*
 * Steps the tutorial hand along routes of scene points, checking after each step where it stands
 * and which point it heads for, then loads the help pop-up from its template and checks its
 * wiring, animation, opening and closing. Each fixture owns its Engine, so scene objects do not
 * pass from one test to the next. A hand test gives the route through SetPosHand first, then calls
 * step() and compares at() and currentpoint.
 */
#include <gtest/gtest.h>

#include "build_paths.h"
#include "game/game_components.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "ui/hand_tut.h"

namespace ink {
namespace {

// The step counts below rest on a fixed step of 0.02 s: at 5 units a second that is 0.1 units a
// step, or 10 steps a unit. Another fixed step changes them.
constexpr float kStep = Time::kFixedDeltaTime;
constexpr float kStepLength = 5 * kStep;  // the hand moves 5 world units a second

class HandTutTest : public ::testing::Test {
  protected:
    Engine engine;
    HandTut* hand = nullptr;

    void SetUp() override {
        GameObject* o = engine.scene().createObject("Hand");
        // Away from the routes and off their z of 0, so that both a jump to the first point and a
        // hand left alone can be told from the start position.
        o->setPosition({-4, -4, 3});
        hand = o->addComponent<HandTut>();
    }

    std::vector<Ref<GameObject>> route(std::initializer_list<Vec2> points) {
        std::vector<Ref<GameObject>> list;
        for (Vec2 p : points) {
            GameObject* o = engine.scene().createObject("Point");
            o->setPosition(Vec3(p, 0));
            list.emplace_back(o);
        }
        return list;
    }

    Vec2 at() const { return hand->gameObject()->position().xy(); }
    void step() { engine.frame(kStep); }  // one physics step per frame
};

TEST_F(HandTutTest, OnePointRouteKeepsTheHandOnIt) {
    hand->SetPosHand(route({{2, 1}}));
    EXPECT_EQ(at(), (Vec2{2, 1}));
    for (int i = 0; i < 30; ++i) {
        step();
        ASSERT_EQ(at(), (Vec2{2, 1}));
        ASSERT_EQ(hand->currentpoint, 0);
    }
    // The hand began at z 3 and the point is at z 0, so the route sets the depth as well as x and
    // y.
    EXPECT_EQ(hand->gameObject()->position().z, 0);
}

TEST_F(HandTutTest, ThreePointRouteTravelsInOrderThenJumpsBackToTheStart) {
    const Vec2 goals[] = {{0, 0}, {1, 0}, {1, 1}};
    hand->SetPosHand(route({goals[0], goals[1], goals[2]}));
    ASSERT_EQ(at(), goals[0]);
    EXPECT_EQ(hand->currentpoint, 0);

    // Two laps. Each step travels at most one step length towards the point headed
    // for, or, on arriving at the last point, jumps straight back to the first.
    std::vector<int> heading{hand->currentpoint};
    // Where the hand stood at the end of each step that changed its heading. heading also holds
    // the starting value, so stops[k] belongs to heading[k + 1].
    std::vector<Vec2> stops;
    int jumps = 0;
    for (int i = 0; i < 2 * 21; ++i) {  // a lap: 1 step on the first point, 10 + 10 on the legs
        Vec2 before = at();
        int target = hand->currentpoint;
        step();
        Vec2 now = at();
        if (hand->currentpoint != heading.back()) {
            heading.push_back(hand->currentpoint);
            stops.push_back(now);
        }
        // The arriving step also wraps, taking the hand from about (1, 0.9) to (0, 0), over 1.3
        // units. The limits on step length and direction below cannot hold for it, hence the
        // continue.
        if (target == 2 && hand->currentpoint == 0) {
            ++jumps;
            EXPECT_LE(distance(before, goals[2]), kStepLength + 1e-5f) << "jumps only on arrival, step " << i;
            EXPECT_EQ(now, goals[0]);
            continue;
        }
        EXPECT_LE(distance(before, now), kStepLength + 1e-5f) << "step " << i;
        EXPECT_LE(distance(now, goals[target]), distance(before, goals[target]))
            << "no travelling back, step " << i;
    }
    EXPECT_EQ(jumps, 2);
    const std::vector<int> order{0, 1, 2, 0, 1, 2, 0};
    // Must be fatal: it guards the range built below and the reads of stops. The 42 steps give
    // seven headings, the starting one and three changes in each of two laps.
    ASSERT_GE(heading.size(), order.size());
    EXPECT_EQ(std::vector<int>(heading.begin(), heading.begin() + order.size()), order);
    // Each point is reached exactly, not just passed near.
    EXPECT_EQ(stops[0], goals[0]);
    EXPECT_EQ(stops[1], goals[1]);
    EXPECT_EQ(stops[2], goals[0]);
}

TEST_F(HandTutTest, LegOfOneUnitTakesTenSteps) {
    hand->SetPosHand(route({{0, 0}, {1, 0}}));
    step();  // at the first point already: heads for the second
    ASSERT_EQ(hand->currentpoint, 1);
    int steps = 0;
    // The bound of 100 ends the loop with a failed count, not a hang, if the hand does not arrive.
    while (hand->currentpoint == 1 && steps < 100) {
        step();
        ++steps;
    }
    // 1 unit at 0.1 a step; the arrival step also wraps to the first point.
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(at(), (Vec2{0, 0}));
}

TEST_F(HandTutTest, HiddenHandStandsStillAndResumesWhereItWas) {
    hand->SetPosHand(route({{0, 0}, {2, 0}}));
    hand->AcitveMe();
    // The first step only turns the hand to the second point and the other five move it, so it
    // pauses near x 0.5. On a leg of 2 units the single step after the pause cannot arrive and
    // change the target.
    for (int i = 0; i < 6; ++i) step();
    Vec2 paused = at();
    int target = hand->currentpoint;
    hand->DisableMe();
    EXPECT_FALSE(hand->gameObject()->activeSelf());
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(at(), paused);
    hand->AcitveMe();
    step();
    EXPECT_EQ(hand->currentpoint, target);
    EXPECT_NEAR(at().x, paused.x + kStepLength, 1e-5f);
}

TEST_F(HandTutTest, EmptyRouteLeavesTheHandAlone) {
    hand->SetPosHand({});
    step();
    EXPECT_EQ(at(), (Vec2{-4, -4}));
}

// The shipped help pop-up, made as the gameplay screen makes it, under a canvas.
class HelpPanelTest : public ::testing::Test {
  protected:
    Engine engine;
    HelpPanel* help = nullptr;

    // The game types are booted before the template that uses them is loaded. A failed ASSERT here
    // keeps the test body from running, so the tests can use help without checking it.
    void SetUp() override {
        ASSERT_TRUE(bootGameTypes(INKGUARD_RESOURCES_DIR));
        GameObject* canvas = engine.scene().createObject("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        const LoadResult& loaded = engine.resources.loadTemplate("PopUps/HelpPopUp_0");
        ASSERT_TRUE(loaded.root) << (loaded.errors.empty() ? "missing" : loaded.errors.front());
        EXPECT_TRUE(loaded.errors.empty()) << loaded.errors.front();
        GameObject* made = instantiate(*loaded.root, engine.scene(), canvas);
        ASSERT_TRUE(made);
        help = made->getComponent<HelpPanel>();
        ASSERT_TRUE(help);
        // Each test starts from a closed panel, so shown() after OpenMe proves that the call
        // opened it.
        help->CloseMe();
    }
    bool shown() const { return help->gameObject()->activeSelf(); }
};

TEST_F(HelpPanelTest, TemplateWiresItsAnimationAndButtons) {
    ASSERT_TRUE(help->sa);
    EXPECT_TRUE(help->sa->data().findAnimation("animation")) << "the help skeleton has the animation to loop";
    EXPECT_TRUE(help->rect);
    ASSERT_TRUE(help->btnWatch);
    EXPECT_TRUE(help->btnWatch->getComponent<Button>());
}

TEST_F(HelpPanelTest, OpeningShowsThePanelAndLoopsTheAnimation) {
    help->OpenMe();
    EXPECT_TRUE(shown());
    TrackEntry* entry = help->sa->state().current(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(help->sa->currentAnimationName(), "animation");
    EXPECT_TRUE(entry->loop);
    // Several laps later it is still going round rather than holding its last pose.
    const float lap = help->sa->data().findAnimation("animation")->duration;
    // Two and a half laps should leave a looping track half a lap in: with a lap of 2 s, 5 s of
    // running gives 1 s. A track that held its last pose would not be at the halfway time.
    engine.runFor(lap * 2.5);
    EXPECT_EQ(help->sa->currentAnimationName(), "animation");
    EXPECT_NEAR(help->sa->state().current(0)->animationTime(), lap * 0.5f, 0.05f);
    help->CloseMe();
    EXPECT_FALSE(shown());
    help->OpenMe();
    EXPECT_TRUE(shown());
}

TEST_F(HelpPanelTest, RewardClosesThePanel) {
    help->OpenMe();
    help->Reward();
    EXPECT_FALSE(shown());
}

TEST_F(HelpPanelTest, WatchWithoutAVideoReadyKeepsThePanelOpen) {
    help->OpenMe();
    help->BtnWatch();
    EXPECT_TRUE(shown());
}

}  // namespace
}  // namespace ink
