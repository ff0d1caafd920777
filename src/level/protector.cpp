#include "level/protector.h"

#include "level/object_controller.h"
#include "platform/physics.h"
#include "platform/skeleton_animation.h"

namespace ink {

void Protector::describe(ComponentFields& f) {
    f.field("disableWhenLose", &Protector::disableWhenLose)
        .field("canskillbuyDrawn", &Protector::canskillbuyDrawn)
        .field("box", &Protector::box)
        .field("rid", &Protector::rid)
        .field("canActive", &Protector::canActive)
        .field("gravityWhenActive", &Protector::gravityWhenActive)
        .field("canDectectFan", &Protector::canDectectFan)
        .field("activeMove", &Protector::activeMove)
        .field("speedMove", &Protector::speedMove)
        .field("nameIdle", &Protector::nameIdle)
        .field("nameWin", &Protector::nameWin)
        .field("nameLose", &Protector::nameLose)
        .field("nameLose2", &Protector::nameLose2)
        .field("nameMove", &Protector::nameMove)
        .field("nameFall", &Protector::nameFall)
        .field("sa", &Protector::sa)
        .field("loopWin", &Protector::loopWin)
        .field("loopLose", &Protector::loopLose)
        .field("disableBoxWhenLose", &Protector::disableBoxWhenLose)
        .field("resetPos", &Protector::resetPos)
        .field("originPos", &Protector::originPos)
        .field("originRot", &Protector::originRot)
        .field("bullet", &Protector::bullet)
        .field("bulletTemp", &Protector::bulletTemp)
        .field("spawnPoint", &Protector::spawnPoint)
        .field("dirTemp", &Protector::dirTemp);
}

void Protector::fixedUpdate() {}
void Protector::onDestroy() {}
void Protector::OnStart() {}
void Protector::ActiveMe() {}
void Protector::OnWaitResult(bool, bool) {}

void Protector::PlayAnim(int index, const std::string& _name, bool loop) {
    if (!sa || _name.empty()) return;
    if (sa->currentAnimationName() == _name) return;
    sa->setAnimation(index, _name, loop);
}

void Protector::EventFunc(const std::string&) {}
void Protector::Complete(const std::string&) {}
void Protector::Shoot() {}

void BoxProtector::describe(ComponentFields& f) {
    f.field("myProtector", &BoxProtector::myProtector)
        .field("coupleTemp", &BoxProtector::coupleTemp)
        .field("rotateTemp", &BoxProtector::rotateTemp);
}
void BoxProtector::onCollisionEnter(const Collision2D&) {}
void BoxProtector::onTriggerEnter(const Collision2D&) {}
void BoxProtector::handleContact(GameObject&) {}
void BoxProtector::Lose(ObjectController*) {}

void ChangeDirProtector::describe(ComponentFields& f) {
    f.field("rotateTemp", &ChangeDirProtector::rotateTemp)
        .field("bouderKillProtect", &ChangeDirProtector::bouderKillProtect)
        .field("rot", &ChangeDirProtector::rot);
}
void ChangeDirProtector::onTriggerEnter(const Collision2D&) {}

}  // namespace ink
