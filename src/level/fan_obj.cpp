/*
 * Applies a fan's push to whatever enters its wind area. FanObj supplies the force and FanDir
 * sorts the visitor into protector, level object or stroke, each with its own way to the rigid
 * body and its own gravity rule. The force is added once on entry, not for as long as the visitor
 * stays.
 */
#include "level/fan_obj.h"

#include <array>

#include "drawing/destroy_path.h"
#include "level/contact_rules.h"
#include "level/protector.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace ink {

namespace {
// Both tables follow the numeric order of DIR, so a new or moved direction must change in the enum
// and in both tables together.
constexpr std::array<const char*, 4> kDirNames = {"UP", "DOWN", "LEFT", "RIGHT"};
constexpr std::array<Vec2, 4> kDirVectors = {Vec2{0, 1}, Vec2{0, -1}, Vec2{-1, 0}, Vec2{1, 0}};
}  // namespace

std::span<const char* const> enumNames(FanObj::DIR) {
    return kDirNames;
}

void FanObj::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("speedMove", &FanObj::speedMove).field("dir", &FanObj::dir);
}

// LEFT with a speedMove of 400 gives (-400, 0).
Vec2 FanObj::push() const {
    return kDirVectors[static_cast<size_t>(dir)] * speedMove;
}

void FanDir::describe(ComponentFields& f) {
    f.field("myFan", &FanDir::myFan).field("protector", &FanDir::protector);
}

void FanDir::onTriggerEnter(const Collision2D& c) {
    if (!myFan || !myFan->canActive || !contact::playing() || !c.gameObject) return;
    GameObject& other = *c.gameObject;
    const Vec2 force = myFan->push();
    // A sideways draught to the right lets things keep falling; the others carry them.
    const bool liftsObjects = myFan->dir != FanObj::DIR::RIGHT;

    if (ident::nameHas(other.name, ident::kProtect)) {
        auto* box = other.getComponent<BoxProtector>();
        Protector* p = box ? box->myProtector.get() : nullptr;
        if (!p || !p->canDectectFan || !p->rid) return;
        p->rid->addForce(force);
        if (liftsObjects) p->rid->setGravityScale(0);
    } else if (other.tag != ident::kTagOnDraw) {
        ObjectController* oc = other.parent() ? other.parent()->getComponent<ObjectController>() : nullptr;
        if (!oc || !oc->canDectectFan || !oc->rid) return;
        // Handlers that test canActive, such as those of breakables and springs, ignore their
        // contacts from here on.
        oc->canActive = false;
        oc->rid->addForce(force);
        if (liftsObjects) oc->rid->setGravityScale(0);
        log::error("===" + other.name);
    } else {
        // This mark is what enemies, and springs with boucingAfterFan, look for, so it is set even
        // if the stroke has no body to push.
        if (DestroyPath* path = contact::pathOf(c)) path->fan = true;
        if (protector) protector->PlayAnim(0, ident::kShoot, false);
        if (auto* body = other.getComponentInParent<Rigidbody2D>()) {
            body->addForce(force);
            // Unlike protectors and objects, a stroke loses its gravity only in an upward draught;
            // blown left or down it keeps falling.
            if (myFan->dir == FanObj::DIR::UP) body->setGravityScale(0);
        }
    }
}

}  // namespace ink
