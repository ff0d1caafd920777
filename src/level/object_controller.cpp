#include "level/object_controller.h"

#include <array>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/skeleton_animation.h"

namespace ink {

namespace {
constexpr std::array<const char*, 18> kTypeNames = {
    "STATIC", "SEESAWTYPE1", "FAN",   "SPAWNOTHEROBJECT", "PORTAL", "COUPLE", "BALL",    "ROCK",
    "STATICLOSE", "BULLET", "ENEMY", "BREAK", "SEESAWTYPE2", "SEESAWTYPE3", "BOUCING", "DOWWHENDETECTDRAW",
    "PLAYANIM", "OBJECTOUTOTHEROBJECT",
};
}  // namespace

std::span<const char* const> enumNames(ObjectController::TYPE) { return kTypeNames; }

void ObjectController::describe(ComponentFields& f) {
    f.field("gravityWhenActive", &ObjectController::gravityWhenActive)
        .field("massWhenActive", &ObjectController::massWhenActive)
        .field("rid", &ObjectController::rid)
        .field("collider", &ObjectController::collider)
        .field("canActive", &ObjectController::canActive)
        .field("disableWhenLose", &ObjectController::disableWhenLose)
        .field("disableWhenWin", &ObjectController::disableWhenWin)
        .field("notPlayAnimLoseIfProtectKilledByDraw", &ObjectController::notPlayAnimLoseIfProtectKilledByDraw)
        .field("myLink", &ObjectController::myLink)
        .field("points", &ObjectController::points)
        .field("canDectectFan", &ObjectController::canDectectFan)
        .field("nameIdle", &ObjectController::nameIdle)
        .field("nameWin", &ObjectController::nameWin)
        .field("nameLose", &ObjectController::nameLose)
        .field("sa", &ObjectController::sa)
        .field("loopWin", &ObjectController::loopWin)
        .field("loopLose", &ObjectController::loopLose)
        .field("playSound", &ObjectController::playSound)
        .field("nameLoseBonus", &ObjectController::nameLoseBonus)
        .field("type", &ObjectController::type)
        .field("loseObj", &ObjectController::loseObj);
}

void ObjectController::OnStart() {}

void ObjectController::ActiveMe() {}

void ObjectController::PlayAnim(int index, const std::string& _name, bool loop) {
    if (!sa || _name.empty()) return;
    if (sa->currentAnimationName() == _name) return;
    sa->setAnimation(index, _name, loop);
}

ObjectController* ObjectController::SpawnAtRunTime(const ObjectController& templateObject, const GameObject& spawnPoint) {
    (void)templateObject;
    (void)spawnPoint;
    return nullptr;
}

}  // namespace ink
