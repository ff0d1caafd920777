/*
 * Sends each collision to one of two rule sets, chosen by killByRock, and both count the object's
 * own countBreak down through crack() until it breaks. Rock mode then makes the level a win
 * directly, while drawing mode takes one off the level's separate countBreak and wins when that
 * runs out. A win here only sets what the end of the countdown means.
 */
#include "level/break_obj.h"

#include <string>

#include "drawing/destroy_path.h"
#include "level/contact_rules.h"
#include "level/level_controller.h"
#include "level/protector.h"
#include "platform/physics/physics.h"
#include "ui/music_controller.h"

namespace ink {

void BreakObj::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("countBreak", &BreakObj::countBreak)
        .field("killByRock", &BreakObj::killByRock)
        .field("drag", &BreakObj::drag)
        .field("detectDraw", &BreakObj::detectDraw)
        .field("myProtector", &BreakObj::myProtector)
        .field("disableProtectorWhenWin", &BreakObj::disableProtectorWhenWin)
        .field("notwin", &BreakObj::notwin);
}

// Runs after the base activation so that the gravity set here is the one that stays.
void BreakObj::ActiveMe() {
    ObjectController::ActiveMe();
    if (drag && rid) rid->setGravityScale(gravityWhenActive);
}

void BreakObj::onCollisionEnter(const Collision2D& c) {
    if (killByRock)
        hitByRock(c);
    else
        hitByDrawing(c);
}

// Expects the hit to be subtracted already: going from 3 to 2 plays the animation name ending in
// 2, and reaching 0 returns false so that the caller goes on to break the object.
bool BreakObj::crack() {
    if (countBreak <= 0) return false;
    PlayAnim(0, ident::kNut + std::to_string(countBreak), false);
    return true;
}

void BreakObj::hitByRock(const Collision2D& c) {
    if (!contact::partyNamed(c, ident::kRock) && !contact::partyNamed(c, ident::kBullet)) return;
    if (!contact::playing() || !canActive) return;
    // The flag sits on the hitter's controller, which may be on a parent of the collider. The
    // hitter is hidden even when this hit only cracks the object.
    if (auto* hitter = c.gameObject->getComponentInParent<ObjectController>();
        hitter && hitter->disableWhenWin)
        hitter->gameObject()->setActive(false);
    countBreak -= 1;
    if (crack()) return;

    // One rock-broken breakable is the goal by itself, whatever the level counts.
    LevelController* lc = contact::level();
    contact::winWhenTimeEnds();
    // A broken object with an animation stays visible, so its collider is switched off to stop it
    // blocking or being hit again.
    if (collider) collider->setEnabled(false);
    if (sa)
        PlayAnim(0, nameWin, loopWin);
    else
        gameObject()->setActive(false);
    if (myProtector) {
        if (disableProtectorWhenWin)
            myProtector->gameObject()->setActive(false);
        else
            myProtector->PlayAnim(0, myProtector->nameWin, myProtector->loopWin);
    }
    if (playSound && MusicController::instance && lc)
        MusicController::instance->PlaySoundFinishToWin(true, lc->indexSoundFinishToWin);
}

void BreakObj::hitByDrawing(const Collision2D& c) {
    if (!contact::isDrawnBody(c) || !contact::playing() || !canActive) return;
    if (!drag) c.gameObject->setActive(false);
    // Left out of the level's count, so it must never take a break off that count.
    if (notwin) {
        gameObject()->setActive(false);
        return;
    }
    // Counted before the portal test, so with detectDraw a plain stroke still uses up a hit
    // without showing a crack: from 2 it leaves 1, and a portal stroke then breaks the object.
    countBreak -= 1;
    if (detectDraw) {
        DestroyPath* path = contact::pathOf(c);
        if (!path || !path->portal) return;
    }
    if (crack()) return;

    // This is the number of breakables left in the level, not hits on this one: with two of them,
    // the first break leaves 1 and the second reaches 0 and turns the countdown into a win.
    if (LevelController* lc = contact::level()) {
        lc->countBreak -= 1;
        if (lc->countBreak <= 0) lc->typeTime = LevelController::TYPETIME::ENDTIMEWIN;
    }
    if (sa) {
        PlayAnim(0, nameWin, loopWin);
        if (collider) collider->setEnabled(false);
        for (auto& p : points)
            if (p) p->setActive(false);
    } else {
        gameObject()->setActive(false);
        if (myProtector) myProtector->PlayAnim(0, myProtector->nameWin, myProtector->loopWin);
    }
}

}  // namespace ink
