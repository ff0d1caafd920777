/*
 * Exercises the easing curves, the clip animator's playback on a live engine, and the error texts
 * of the clip-state reader. ClipTest builds a panel with a title child, reads kStates into the
 * animator while the panel is inactive, and then activates it. The tests call play() and advance
 * time through engine.frame. What the animator reports lands in heard through two listeners, in
 * call order, while PanelProbe counts the method calls made when a clip ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/animation_components.h"
#include "platform/animation/clip_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/draw_list.h"

namespace ink {
namespace {

TEST(Easing, ValuesAtAFewPoints) {
    struct Case {
        Ease curve;
        float t, expected;
    };
    // The values can be worked by hand: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and InOutCubic at
    // 0.75 is 1 - 0.5^3 / 2 = 0.9375. Stepped still holds 0 at 0.99, since it jumps at the end.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},        {Ease::Stepped, 0.99f, 0},
        {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InSine, 0.5f, 0.292893f},     {Ease::OutSine, 0.5f, 0.707107f},
        {Ease::InOutSine, 0.25f, 0.146447f}, {Ease::OutBack, 0.5f, 1.0876975f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease(c.curve, c.t), c.expected, 1e-5f) << enumNames(c.curve)[int(c.curve)];
    // Every curve starts at 0 and lands on 1, and never reads outside its segment.
    for (size_t i = 0; i < enumNames(Ease{}).size(); ++i) {
        // The cast relies on Ease values running from 0 in the order of enumNames, which the
        // failure messages index as well.
        auto curve = static_cast<Ease>(i);
        EXPECT_FLOAT_EQ(ease(curve, 0), 0) << enumNames(curve)[i];
        EXPECT_NEAR(ease(curve, 1), 1, 1e-6f) << enumNames(curve)[i];
        // Here 7 stands for a time past the segment's end, which must clamp to 1.
        EXPECT_NEAR(ease(curve, 7), 1, 1e-6f) << enumNames(curve)[i];
    }
}

// The gameplay panel's receiver of the end event.
struct PanelProbe : Component {
    int ends = 0;
    void EventEndOn() { ++ends; }
    // Registers the method under the name that onEnd in kStates calls.
    static void describe(ComponentFields& f) { f.method("EventEndOn", &PanelProbe::EventEndOn); }
};

struct Tintable : Component, ColorTarget {
    // Half-transparent to begin with, so an alpha track that scales the colour (a key of 1 gives
    // 0.5) can be told from one that overwrites it.
    Color c{1, 1, 1, 0.5f};
    Color color() const override { return c; }
    void setColor(Color v) override { c = v; }
};

// A panel that slides up and fades its title in over half a second, and a looping pulse.
const char* kStates = R"([
  {"name": "PanelGamePlayOn", "length": 0.5,
   "tracks": [
     {"property": "position", "keys": [{"time": 0, "value": [0, -100], "curve": "easeOutQuad"}, {"time": 0.5, "value": [0, 0]}]},
     {"path": "Title", "property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]}
   ],
   "events": [{"time": 0.25, "name": "half"}],
   "onEnd": [{"component": "PanelProbe", "method": "EventEndOn"}]},
  {"name": "Pulse", "loop": true,
   "tracks": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1]}, {"time": 0.2, "value": [1.5, 1.5]}, {"time": 0.4, "value": [1, 1]}]}],
   "events": [{"time": 0, "name": "beat"}]}
])";

class ClipTest : public ::testing::Test {
  protected:
    ClipTest() {
        registerAnimationComponents();
        ComponentRegistry::instance().add<PanelProbe>("PanelProbe");
        panel = engine.scene().createObject("Panel");
        panel->setActive(false);  // filled in first, then created, as from a template
        // The child's name must match the track path "Title" in kStates.
        title = engine.scene().createObject("Title", panel)->addComponent<Tintable>();
        probe = panel->addComponent<PanelProbe>();
        animator = panel->addComponent<ClipAnimator>();
        std::vector<std::string> errors;
        ReadContext ctx;
        ctx.errors = &errors;
        EXPECT_TRUE(FieldCodec<std::vector<ClipState>>::read(animator->states, Json::parse(kStates), ctx));
        EXPECT_TRUE(errors.empty()) << errors.front();
        panel->setActive(true);
        animator->ended.add([this](const std::string& s) { heard.push_back("ended " + s); });
        animator->eventPassed.add(
            [this](const std::string&, const ClipEvent& e) { heard.push_back(e.name); });
    }
    // Steps are 0.1 s by default, so run(5) covers the whole half-second clip.
    void run(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) engine.frame(dt);
    }
    float y() const { return panel->localPosition().y; }

    Engine engine;
    GameObject* panel;
    Tintable* title;
    PanelProbe* probe;
    ClipAnimator* animator;
    std::vector<std::string> heard;
};

TEST_F(ClipTest, TracksPoseAtOnceAndFollowTheirCurves) {
    animator->play("PanelGamePlayOn");
    EXPECT_FLOAT_EQ(y(), -100);  // no frame shows the panel where it was authored
    EXPECT_FLOAT_EQ(title->c.a, 0);
    run(2);  // 0.2 s: 0.4 of the way, eased out
    // OutQuad at 0.4 is 1 - 0.6 * 0.6 = 0.64, so y is about -36 here.
    EXPECT_NEAR(y(), -100 + 100 * ease(Ease::OutQuad, 0.4f), 1e-3f);
    run(3);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_FLOAT_EQ(title->c.a, 0.5f);  // an alpha track scales the authored alpha
}

TEST_F(ClipTest, EndEventCallsTheComponentOncePerPlay) {
    animator->play("PanelGamePlayOn");
    run(10);
    EXPECT_EQ(probe->ends, 1);
    EXPECT_FALSE(animator->isPlaying());
    // An ended state keeps its name as the current one; isPlaying is what tells that it has
    // stopped.
    EXPECT_EQ(animator->currentState(), "PanelGamePlayOn");
    EXPECT_EQ(heard, (std::vector<std::string>{"half", "ended PanelGamePlayOn"}));
    animator->play("PanelGamePlayOn");  // an ended state plays again
    run(10);
    EXPECT_EQ(probe->ends, 2);
}

TEST_F(ClipTest, PlayingThePlayingStateGoesOnButNormalisedTimeZeroRestarts) {
    animator->play("PanelGamePlayOn");
    run(2);
    animator->play("PanelGamePlayOn");
    // 0.2 s into a 0.5 s clip is 0.4: the second play() without a time neither restarted nor moved
    // it.
    EXPECT_NEAR(animator->normalizedTime(), 0.4f, 1e-5f);
    animator->play("PanelGamePlayOn", 0);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0);
    EXPECT_FLOAT_EQ(y(), -100);
    run(10);
    EXPECT_EQ(probe->ends, 1);  // the restarted play ends once, the replaced one never
}

TEST_F(ClipTest, LoopingStateFiresItsEventsEveryLoopAndNeverEnds) {
    animator->play("Pulse");
    run(10);  // 1 s: beats at 0, 0.4 and 0.8
    EXPECT_EQ(heard, (std::vector<std::string>{"beat", "beat", "beat"}));
    EXPECT_TRUE(animator->isPlaying());
    // Normalised time keeps counting loops: 1 s over a 0.4 s loop is 2.5. Half-way through the
    // third loop the scale is at its 1.5 peak.
    EXPECT_NEAR(animator->normalizedTime(), 2.5f, 1e-4f);
    EXPECT_NEAR(panel->localScale().x, 1.5f, 1e-4f);
}

TEST_F(ClipTest, TimeScaleZeroFreezesScaledClipsOnly) {
    engine.time.timeScale = 0;
    animator->play("PanelGamePlayOn");
    run(10);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0);
    EXPECT_EQ(probe->ends, 0);
    // Flipped in mid-play without another play(): the frozen clip carries on from 0 and runs to
    // its end.
    animator->unscaledTime = true;  // pop-ups animate while an ad holds the game
    run(10);
    EXPECT_EQ(probe->ends, 1);
}

TEST_F(ClipTest, UnknownStateIsLoggedAndChangesNothing) {
    animator->play("Pulse");
    run(1);
    log::setEnabled(true);
    log::setCapture(true);
    log::clearCaptured();
    animator->play("Spin");
    // Capture goes off before the checks, so a fatal one cannot leave it on for later tests.
    log::setCapture(false);
    ASSERT_EQ(log::captured().size(), 1u);
    EXPECT_NE(log::captured()[0].find("no state \"Spin\""), std::string::npos);
    EXPECT_TRUE(animator->isPlaying("Pulse"));
}

// Messages lead to the bad value by a path with indices from 0: keys[1] is the second key, refused
// because its time of 0 follows a time of 1.
TEST(ClipStateData, BrokenStatesNameWhatAndWhere) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"name": "a", "tracks": [{"property": "position", "keys": [{"time": 0, "value": 3}]}]})",
         "tracks[0].keys[0].value: expected [x, y] or [x, y, z]"},
        {R"({"name": "a", "tracks": [{"property": "alpha", "keys": [{"time": 1, "value": 0}, {"time": 0, "value": 1}]}]})",
         "tracks[0].keys[1].time: key times must be 0 or more and in order"},
        {R"({"name": "a", "tracks": [{"property": "size", "keys": []}]})",
         "tracks[0].property: unknown value \"size\""},
        {R"({"name": "a", "tracks": [{"property": "color", "keys": [{"time": 0, "value": "#12"}]}]})",
         "tracks[0].keys[0].value: expected a colour"},
        {R"({"tracks": []})", "name: a state needs a name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        ReadContext ctx;
        ctx.file = "clips.json";
        ctx.errors = &errors;
        ClipState state;
        EXPECT_FALSE(FieldCodec<ClipState>::read(state, Json::parse(c.json), ctx)) << c.json;
        ASSERT_FALSE(errors.empty()) << c.json;
        // The expected texts leave out whatever the reader puts before the path, hence find() and
        // not equality.
        EXPECT_NE(errors.front().find(c.expected), std::string::npos) << errors.front();
    }
}

}  // namespace
}  // namespace ink
