/*
 * Handles the destruction of a goal enemy by a stroke that carries the fan mark; other contacts
 * leave it untouched. It lowers the level's enemy count, and at zero the countdown's end becomes a
 * win.
 */
#include "level/enemy.h"

#include "drawing/destroy_path.h"
#include "level/contact_rules.h"
#include "level/level_controller.h"
#include "platform/physics/physics.h"

namespace ink {

void Enemy::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("nameShoot", &Enemy::nameShoot);
}

void Enemy::onCollisionEnter(const Collision2D& c) {
    if (!contact::isDrawnBody(c) || !contact::playing() || !canActive) return;
    DestroyPath* path = contact::pathOf(c);
    if (!path || !path->fan) return;
    // Reacts once: its collider goes, so the same stroke cannot count it twice.
    if (collider) collider->setEnabled(false);
    // Makes ReactsToResult() false, so the level's later win or lose animation does not replace
    // the destruction.
    destroyed_ = true;
    if (LevelController* lc = contact::level()) {
        lc->countEnemy -= 1;
        if (lc->countEnemy <= 0) lc->typeTime = LevelController::TYPETIME::ENDTIMEWIN;
    }
    if (disableWhenLose) c.gameObject->setActive(false);
    if (sa)
        PlayAnim(0, nameShoot, false);
    else
        gameObject()->setActive(false);
    // Only the first entry of points is revealed.
    if (!points.empty() && points[0]) points[0]->setActive(true);
}

}  // namespace ink
