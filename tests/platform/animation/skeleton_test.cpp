/*
 * Checks skeleton parsing, playback and drawing, from small inline rigs up to the shipped
 * skeletons. SkeletonData holds the parsed rig, AnimationState moves time along and reports events
 * and completions, and its apply() puts the resulting pose into a Skeleton, whose
 * updateWorldTransform() then yields the bone matrices. State and skeleton are both built from a
 * SkeletonData, so the tests create the data first and keep it alive beside them. The last test
 * goes through the SkeletonAnimation component and inspects the vertices it draws.
 */
#include <gtest/gtest.h>

#include "platform/animation/animation_components.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace ink {
namespace {

// Two bones; "walk" loops over one second with events at its start, middle and
// end; "hit" plays once for half a second with a "Shoot" event.
const char* kRig = R"({
  "bones": [
    {"name": "root", "x": 10, "rotation": 90, "scaleX": 2, "scaleY": 2},
    {"name": "arm", "parent": "root", "x": 5, "rotation": 30}
  ],
  "attachments": {"dot": {"shapes": [{"type": "circle", "radius": 1, "fill": "#ff0000"}]}},
  "slots": [{"name": "hand", "bone": "arm", "attachment": "dot"}],
  "animations": {
    "walk": {"duration": 1, "events": [{"time": 0, "name": "tick"}, {"time": 0.5, "name": "step"}, {"time": 1, "name": "end"}]},
    "hit": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90}]}},
            "events": [{"time": 0.3, "name": "Shoot"}]}
  }
})";

// EXPECT is used because GoogleTest's fatal assertions cannot stand in a function that returns a
// value.
std::unique_ptr<SkeletonData> rig() {
    std::vector<std::string> errors;
    auto data = parseSkeletonData(Json::parse(kRig), "rig.json", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return data;
}

// Records what the state reports, in order.
class TrackTest : public ::testing::Test {
  protected:
    TrackTest() : data(rig()), state(*data) {
        // Completions and events go into one list, so their order relative to each other is
        // checked as well.
        state.complete.add([this](TrackEntry& e) { heard.push_back("complete " + e.animationName()); });
        state.event.add([this](TrackEntry&, const SkeletonEventKey& e) { heard.push_back(e.name); });
    }
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    // Must stay declared before state: members are initialised in declaration order and state is
    // built from *data.
    std::unique_ptr<SkeletonData> data;
    AnimationState state;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST_F(TrackTest, LoopCompletesEveryLoopAndEventsFireAsThePlayHeadPassesThemAcrossLoops) {
    state.setAnimation(0, "walk", true);
    state.update(0.4f);
    EXPECT_EQ(take(), Heard{"tick"});  // an event at 0 fires on the first update
    state.update(0.4f);
    EXPECT_EQ(take(), Heard{"step"});
    state.update(0.4f);  // 0.8 -> 1.2 crosses the loop boundary
    // At the boundary the old loop finishes first: its event at 1, then the completion, then the
    // next loop's event at 0.
    EXPECT_EQ(take(), (Heard{"end", "complete walk", "tick"}));
    state.update(2.0f);  // two boundaries in one update, still in time order
    EXPECT_EQ(take(),
              (Heard{"step", "end", "complete walk", "tick", "step", "end", "complete walk", "tick"}));
    // The updates add up to 3.2 s, which folds into a one-second loop as 0.2.
    EXPECT_NEAR(state.current(0)->animationTime(), 0.2f, 1e-4f);
}

TEST_F(TrackTest, OneShotCompletesOnceAndHoldsItsLastPose) {
    // "hit" gives no duration of its own; it lasts 0.5 s, up to its last rotate key. The steps
    // reach 0.2, 0.4 and 0.6, so "Shoot" at 0.3 falls in the second and the end in the third.
    state.setAnimation(0, "hit", false);
    state.update(0.2f);
    EXPECT_TRUE(take().empty());
    state.update(0.2f);
    EXPECT_EQ(take(), Heard{"Shoot"});
    state.update(0.2f);
    EXPECT_EQ(take(), Heard{"complete hit"});
    state.update(5.0f);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(state.currentAnimationName(), "hit");
    EXPECT_FLOAT_EQ(state.current(0)->animationTime(), 0.5f);
}

TEST_F(TrackTest, SettingTheAnimationAlreadyPlayingRestartsIt) {
    state.setAnimation(0, "walk", true);
    state.update(0.7f);
    // Discards the tick and step heard so far; the "tick" expected below can then come only from
    // the restarted play.
    take();
    state.setAnimation(0, "walk", true);
    EXPECT_FLOAT_EQ(state.current(0)->trackTime, 0);
    state.update(0.1f);
    EXPECT_EQ(take(), Heard{"tick"});
}

TEST_F(TrackTest, UnknownNameIsLoggedAndChangesNothing) {
    log::setEnabled(true);
    log::setCapture(true);
    log::clearCaptured();
    state.setAnimation(0, "walk", true);
    state.update(0.3f);
    EXPECT_EQ(state.setAnimation(0, "dance", true), nullptr);
    log::setCapture(false);
    ASSERT_EQ(log::captured().size(), 1u);
    EXPECT_NE(log::captured()[0].find("no animation \"dance\""), std::string::npos);
    EXPECT_EQ(state.currentAnimationName(), "walk");
    EXPECT_FLOAT_EQ(state.current(0)->trackTime, 0.3f);
}

TEST_F(TrackTest, ListenerReplacingTheAnimationEndsTheOldOneAndRemovedListenersHearNothing) {
    // What a protector does when its "Shoot" animation completes.
    ListenerId backToIdle = state.complete.add([this](TrackEntry& e) {
        // setAnimation runs here in the middle of update(), from the completion of the entry it
        // replaces.
        if (e.animationName() == "hit") state.setAnimation(0, "walk", true);
    });
    state.setAnimation(0, "hit", false);
    state.update(0.6f);
    EXPECT_EQ(take(), (Heard{"Shoot", "complete hit"}));
    EXPECT_EQ(state.currentAnimationName(), "walk");
    // The 0.1 s by which the update overshot "hit" is dropped, and "walk" has not ticked yet: an
    // animation set from a listener stands at 0 until the next update. A queued one, tested below,
    // takes the leftover time instead.
    EXPECT_FLOAT_EQ(state.current(0)->trackTime, 0);

    state.complete.remove(backToIdle);
    state.setAnimation(0, "hit", false);
    state.update(0.6f);
    EXPECT_EQ(state.currentAnimationName(), "hit");
}

TEST_F(TrackTest, QueuedAnimationStartsAtTheCompletionWithTheTimeLeftOver) {
    state.setAnimation(0, "hit", false);
    state.addAnimation(0, "walk", true);
    // "hit" takes 0.5 of the 0.7 s and the remaining 0.2 s goes to "walk", which fires its event
    // at 0 in the same update.
    state.update(0.7f);
    EXPECT_EQ(take(), (Heard{"Shoot", "complete hit", "tick"}));
    EXPECT_EQ(state.currentAnimationName(), "walk");
    EXPECT_NEAR(state.current(0)->trackTime, 0.2f, 1e-5f);
}

TEST(SkeletonPose, TwoBoneChainWorldTransforms) {
    auto data = rig();
    Skeleton skeleton(*data);
    AnimationState state(*data);
    struct Case {
        float time;  // into "hit"; -1 for the setup pose
        Vec2 arm;
        float armRotation;
    };
    // root at (10, 0) turned 90 and scaled 2x; the arm 5 along it, so 10 units up.
    // At 0.25 s "hit" turns the root 45 more.
    const float r = 10 * std::sqrt(0.5f);
    // Angles add down the chain: 90 + 30 = 120 in the setup pose, and 90 + 45 + 30 = 165 at 0.25
    // s. With the root at 135 degrees the arm's 10 units split into r, about 7.07, left and up.
    for (const Case& c : {Case{-1, {10, 10}, 120}, Case{0.25f, {10 - r, r}, 165}}) {
        SCOPED_TRACE(c.time);
        if (c.time >= 0) {
            state.setAnimation(0, "hit", false);
            state.update(c.time);
        }
        state.apply(skeleton);
        // apply() sets the pose and this turns it into world matrices, so it must come second and
        // before boneWorld() is read.
        skeleton.updateWorldTransform();
        const BoneMatrix& arm = skeleton.boneWorld(1);
        EXPECT_NEAR(arm.tx, c.arm.x, 1e-4f);
        EXPECT_NEAR(arm.ty, c.arm.y, 1e-4f);
        EXPECT_NEAR(arm.rotation(), c.armRotation, 1e-3f);
        // The arm has no scale of its own; the 2 is inherited from the root.
        EXPECT_NEAR(std::hypot(arm.a, arm.c), 2, 1e-5f);
    }
}

// A slot keyed to fade out and swap its art, then hide; another animation without
// slot keys must give the setup look back rather than keep the last one.
TEST(SkeletonPose, SlotColourAndAttachmentKeysAndTheSetupLookReturns) {
    const char* blinkRig = R"({
      "bones": [{"name": "root"}],
      "attachments": {"eye": {"shapes": [{"type": "circle", "radius": 1, "fill": "#ffffff"}]},
                      "shut": {"shapes": [{"type": "rect", "size": [2, 0.2], "fill": "#000000"}]}},
      "slots": [{"name": "eye", "bone": "root", "color": "#ffffff", "attachment": "eye"}],
      "animations": {
        "blink": {"duration": 1, "slots": {"eye": {
          "color": [{"time": 0, "color": "#ffffffff"}, {"time": 1, "color": "#ff000000"}],
          "attachment": [{"time": 0.4, "name": "shut"}, {"time": 0.8, "name": null}]}}},
        "still": {"duration": 1}
      }
    })";
    std::vector<std::string> errors;
    auto data = parseSkeletonData(Json::parse(blinkRig), "blink.json", errors);
    ASSERT_TRUE(data) << errors.front();
    const int eye = data->findAttachment("eye"), shut = data->findAttachment("shut");
    Skeleton skeleton(*data);
    AnimationState state(*data);
    state.setAnimation(0, "blink", false);
    // The later colour key, #ff000000, has red 1 and green and alpha 0, so red stays at 1 while
    // the other two fall as 1 - t: 0.8 at 0.2 s. Attachment keys do not blend: the setup art holds
    // until 0.4, then "shut" until the null key at 0.8 hides the slot.
    struct Case {
        float at;
        int attachment;  // -1: hidden
        float greenAndAlpha;
    } cases[] = {{0.2f, eye, 0.8f}, {0.5f, shut, 0.5f}, {0.9f, -1, 0.1f}};
    float played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // update() takes a step, not a time, so the time already played is subtracted: the steps
        // are 0.2, 0.3 and 0.4.
        state.update(c.at - played);
        played = c.at;
        state.apply(skeleton);
        const SlotPose& slot = skeleton.pose().slots[0];
        EXPECT_EQ(slot.attachment, c.attachment);
        EXPECT_NEAR(slot.color.r, 1, 1e-4f);
        EXPECT_NEAR(slot.color.g, c.greenAndAlpha, 1e-3f);
        EXPECT_NEAR(slot.color.a, c.greenAndAlpha, 1e-3f);
    }
    state.setAnimation(0, "still", true);
    state.update(0.1f);
    state.apply(skeleton);
    EXPECT_EQ(skeleton.pose().slots[0].attachment, eye);
    EXPECT_EQ(skeleton.pose().slots[0].color, (Color{1, 1, 1, 1}));
}

TEST(SkeletonData, BrokenDataNamesWhatAndWhere) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // In the first row "b" does exist, but after its child: a parent has to be listed earlier.
    const Case cases[] = {
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
         "bones[0].parent: no earlier bone \"b\""},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})",
         "slots[0].bone: no bone \"x\""},
        {R"({"bones": [{"name": "a"}], "animations": {"go": {"bones": {"a": {"rotate": [{"time": 1, "angle": 0}, {"time": 0.5, "angle": 1}]}}}}})",
         "animations.go.bones.a.rotate[1].time: key times must be 0 or more and in order"},
        {R"({"bones": [{"name": "a"}], "animations": {"go": {"bones": {"a": {"rotate": [{"time": 0, "curve": "wobbly"}]}}}}})",
         "animations.go.bones.a.rotate[0].curve: unknown value \"wobbly\""},
        {R"({"bones": [{"name": "a"}], "attachments": {"face": {"x": 1}}})",
         "attachments.face: an attachment needs either"},
        {R"({"bones": [{"name": "a"}], "animations": {"go": {"slots": {"eyes": {}}}}})",
         "animations.go.slots.eyes: no slot \"eyes\""},
        {R"({"bones": []})", "bones: expected an array of at least one bone"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(parseSkeletonData(Json::parse(c.json), "bad.json", errors), nullptr) << c.json;
        ASSERT_FALSE(errors.empty()) << c.json;
        EXPECT_NE(errors.front().find(std::string("bad.json: ") + c.expected), std::string::npos)
            << errors.front();
    }
}

// The shipped skeletons load cleanly and carry the animations the game asks for.
TEST(ShippedSkeletons, LoadWithTheirAnimations) {
    Engine engine;
    struct Case {
        const char* path;
        std::vector<const char*> animations;
    };
    const Case cases[] = {
        {"Skeletons/Inkling", {"idle", "fall", "move", "win", "lose", "lose2", "nudge", "Shoot"}},
        {"Skeletons/Saw", {"idle", "run"}},
        {"Skeletons/IntroCloud", {"intro"}},
    };
    // loadSkeletonData returns a reference and so cannot signal failure with null; the captured
    // log is what shows whether a load complained.
    log::setEnabled(true);
    log::setCapture(true);
    log::clearCaptured();
    for (const Case& c : cases) {
        const SkeletonData& data = loadSkeletonData(c.path);
        EXPECT_FALSE(data.bones.empty()) << c.path;
        for (auto* name : c.animations) {
            const SkeletonAnimationData* a = data.findAnimation(name);
            ASSERT_NE(a, nullptr) << c.path << " " << name;
            EXPECT_GT(a->duration, 0) << c.path << " " << name;
        }
        for (auto& att : data.attachments) EXPECT_NE(att.vectorArt, nullptr) << c.path << " " << att.name;
    }
    log::setCapture(false);
    EXPECT_TRUE(log::captured().empty()) << log::captured().front();

    const SkeletonAnimationData* shoot = loadSkeletonData("Skeletons/Inkling").findAnimation("Shoot");
    ASSERT_EQ(shoot->events.size(), 1u);
    EXPECT_EQ(shoot->events[0].name, "Shoot");
    // Strictly before the end, so the event is passed before the animation completes.
    EXPECT_LT(shoot->events[0].time, shoot->duration);
}

// Horizontal extent of everything drawn.
std::pair<float, float> spanX(const DrawList& list) {
    // The bounds start inverted, so an empty list returns lo above hi; ASSERT_LT(l0, h0) below
    // catches a drawing with no vertices.
    float lo = 1e9f, hi = -1e9f;
    for (auto& item : list.items())
        for (auto& v : item.vertices) lo = std::min(lo, v.position.x), hi = std::max(hi, v.position.x);
    return {lo, hi};
}

TEST(SkeletonAnimationComponent, ArtMirrorsWithItsObjectAndTintsByItsColour) {
    Engine engine;
    registerAnimationComponents();
    GameObject* o = engine.scene().createObject("Protect");
    o->setActive(false);  // created once its fields are set, as from a template
    auto* sa = o->addComponent<SkeletonAnimation>();
    sa->skeleton = "Skeletons/Inkling";
    sa->animation = "idle";
    o->setActive(true);
    RenderView view;
    // 100 pixels to a unit and no offset: the world origin lands on pixel 0, so mirroring an
    // object there simply negates x.
    view.worldToPixels = Affine::fromTRS({}, {}, {100, 100, 1});

    DrawList facingRight;
    sa->draw(facingRight, view);
    o->setLocalEulerAngles({0, 180, 0});
    DrawList facingLeft;
    sa->draw(facingLeft, view);
    auto [l0, h0] = spanX(facingRight);
    auto [l1, h1] = spanX(facingLeft);
    ASSERT_LT(l0, h0);
    // Half a turn about y swaps the edges: a span from -40 to 60 becomes -60 to 40.
    EXPECT_NEAR(l1, -h0, 1e-3f);
    EXPECT_NEAR(h1, -l0, 1e-3f);

    sa->setColor({1, 1, 1, 0});
    DrawList hidden;
    sa->draw(hidden, view);
    // Alpha 0 must skip the geometry altogether, not emit invisible vertices.
    EXPECT_EQ(hidden.vertexCount(), 0u);
}

}  // namespace
}  // namespace ink
