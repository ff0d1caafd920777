/*
 * Steps an object along a list of waypoints once per fixed update and jumps it back to the first
 * after the last, and runs a help pop-up with a video button. SetPosHand supplies the path and
 * restarts it. In the pop-up, BtnWatch hands the ads controller a callback that ends in Reward,
 * which hides the panel.
 */
#include "ui/hand_tut.h"

#include "ads/ads_controller.h"
#include "game/game_controller.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/time.h"

namespace ink {

namespace {

constexpr float kHandSpeed = 5;  // world units per second

// Returns `to` itself on arrival, so the caller can test for it with an exact comparison. From (0,
// 0) to (3, 4) with maxStep 1 the length is 5 and the result is (0.6, 0.8).
Vec2 stepTowards(Vec2 from, Vec2 to, float maxStep) {
    Vec2 d = to - from;
    float len = length(d);
    if (len <= maxStep || len == 0) return to;
    return from + d * (maxStep / len);
}

}  // namespace

void HandTut::describe(ComponentFields& f) {
    f.field("posHand", &HandTut::posHand);
    f.field("currentpoint", &HandTut::currentpoint);
}

void HandTut::fixedUpdate() {
    if (posHand.empty()) return;
    // The list can be replaced by a shorter one, so a stale index restarts the path.
    if (currentpoint < 0 || currentpoint >= static_cast<int>(posHand.size())) currentpoint = 0;
    GameObject* target = posHand[currentpoint].get();
    // An empty entry holds the hand where it is; the index does not move past it.
    if (!target) return;
    Vec2 goal = target->position().xy();
    Vec2 next = stepTowards(gameObject()->position().xy(), goal, kHandSpeed * gameTime().deltaTime);
    gameObject()->setPosition(Vec3(next, 0));
    // Compared before the write: a parent's transform may not read back bit for bit.
    if (next != goal) return;
    // With three points the index goes 0, 1, 2; reaching 3 wraps it to 0 and jumps the hand to the
    // first point.
    if (++currentpoint < static_cast<int>(posHand.size())) return;
    currentpoint = 0;
    if (GameObject* first = posHand[0].get()) gameObject()->setPosition(Vec3(first->position().xy(), 0));
}

void HandTut::SetPosHand(const std::vector<Ref<GameObject>>& list) {
    currentpoint = 0;
    posHand = list;
    if (!posHand.empty() && posHand[0]) gameObject()->setPosition(posHand[0]->position());
}

void HandTut::AcitveMe() {
    gameObject()->setActive(true);
}

void HandTut::DisableMe() {
    gameObject()->setActive(false);
}

void HelpPanel::describe(ComponentFields& f) {
    PopUpProperties::describe(f);
    f.field("sa", &HelpPanel::sa);
    f.field("btnWatch", &HelpPanel::btnWatch);
    f.field("bouderDes", &HelpPanel::bouderDes);
    f.method("CloseMe", &HelpPanel::CloseMe);
    f.method("BtnWatch", &HelpPanel::BtnWatch);
    f.method("Reward", &HelpPanel::Reward);
}

void HelpPanel::OpenMe() {
    PopUpProperties::OpenMe();
    if (sa) sa->setAnimation(0, "animation", true);
}

void HelpPanel::CloseMe() {
    PopUpProperties::CloseMe();
    ClickSound();
}

void HelpPanel::BtnWatch() {
    GameController* game = GameController::instance;
    if (game && game->CheckInterNet()) {
        game->ShowWarningInternetPanel();
    } else if (AdsController* ads = AdsController::instance) {
        // The callback holds a Ref and checks it when it runs, instead of relying on a raw `this`.
        Ref<HelpPanel> self(this);
        ads->ShowVideo(
            [self] {
                if (HelpPanel* p = self.get()) p->Reward();
            },
            "video_help");
    }
    ClickSound();
}

// Hides the object directly, so neither CloseMe nor its click sound runs.
void HelpPanel::Reward() {
    gameObject()->setActive(false);
}

}  // namespace ink
