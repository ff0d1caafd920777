/*
 * Holds what level objects share: their authored fields, their activation by kind, their
 * animations and their copying at run time. ActiveMe switches on the kind and, through mark and
 * applyBody, gives the object the tag, layer and body values of the living level. The flag
 * canActive decides which calls take effect, and its meaning differs between kinds. SpawnAtRunTime
 * clones a template, sets that flag, puts the copy in the scene and then runs ActiveMe on it, so a
 * spawned object goes through the same activation as an authored one.
 */
#include "level/object_controller.h"

#include <array>

#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "ui/music_controller.h"

namespace ink {

namespace {
// Position equals the enum value, so index 9 must stay "BULLET" and index 17
// "OBJECTOUTOTHEROBJECT". A new kind goes at the same place in both lists, and the array size
// grows with it.
constexpr std::array<const char*, 18> kTypeNames = {
    "STATIC",      "SEESAWTYPE1",
    "FAN",         "SPAWNOTHEROBJECT",
    "PORTAL",      "COUPLE",
    "BALL",        "ROCK",
    "STATICLOSE",  "BULLET",
    "ENEMY",       "BREAK",
    "SEESAWTYPE2", "SEESAWTYPE3",
    "BOUCING",     "DOWWHENDETECTDRAW",
    "PLAYANIM",    "OBJECTOUTOTHEROBJECT",
};
}  // namespace

// The argument only selects the overload; its value is not used. The span points at static data
// and so stays valid.
std::span<const char* const> enumNames(ObjectController::TYPE) {
    return kTypeNames;
}

void ObjectController::describe(ComponentFields& f) {
    f.field("gravityWhenActive", &ObjectController::gravityWhenActive)
        .field("massWhenActive", &ObjectController::massWhenActive)
        .field("rid", &ObjectController::rid)
        .field("collider", &ObjectController::collider)
        .field("canActive", &ObjectController::canActive)
        .field("disableWhenLose", &ObjectController::disableWhenLose)
        .field("disableWhenWin", &ObjectController::disableWhenWin)
        .field("notPlayAnimLoseIfProtectKilledByDraw",
               &ObjectController::notPlayAnimLoseIfProtectKilledByDraw)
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
        // "type" names the component in a template entry, so the kind is authored as "kind".
        .field("kind", &ObjectController::type)
        .field("loseObj", &ObjectController::loseObj);
}

// Empty by default; kinds that need a start step override it.
void ObjectController::OnStart() {}

namespace {

void markObject(GameObject& o, bool moveLayer = true) {
    o.tag = ident::kTagCollision;
    if (moveLayer) o.setLayer(ident::kLayerDefault);
}

const char* typeName(ObjectController::TYPE t) {
    // A value outside the enum gives "?" instead of a read past the table; a negative one turns
    // into a huge size_t and fails the same test.
    auto i = static_cast<size_t>(t);
    return i < kTypeNames.size() ? kTypeNames[i] : "?";
}

}  // namespace

// Tags the object (and, unless objectOnly, the collider's object) as a contact partner
// and moves it to the default layer so it collides with the living level.
void ObjectController::mark(bool objectOnly) {
    markObject(*gameObject());
    if (objectOnly) return;
    if (collider)
        markObject(*collider->gameObject());
    else
        log::error("level object \"" + name() + "\" (" + typeName(type) + ") has no collider to mark");
}

// Without a body this logs and returns, so callers need no check of their own. The tag and layer
// set earlier by mark stay in place.
void ObjectController::applyBody() {
    if (!rid) {
        log::error("level object \"" + name() + "\" (" + typeName(type) + ") has no rigid body to activate");
        return;
    }
    rid->setGravityScale(gravityWhenActive);
    rid->setMass(massWhenActive);
}

// For FAN and BREAK a set canActive means "already activated", and a repeated call does nothing.
// For COUPLE, BALL, ROCK, PORTAL, STATICLOSE and OBJECTOUTOTHEROBJECT it is a permission that must
// be set beforehand, or the call has no effect.
void ObjectController::ActiveMe() {
    switch (type) {
        case TYPE::FAN:
            if (canActive) break;
            // The wind area keeps its own layer but is tagged like every living object.
            markObject(*gameObject());
            if (collider) {
                markObject(*collider->gameObject(), false);
                collider->setEnabled(true);
            }
            canActive = true;
            break;
        case TYPE::PORTAL:
        case TYPE::STATICLOSE:
            // Only the tag changes for these kinds: layer, collider and body stay as authored.
            if (canActive) gameObject()->tag = ident::kTagCollision;
            break;
        case TYPE::COUPLE:
        case TYPE::OBJECTOUTOTHEROBJECT:
            if (!canActive) break;
            mark(false);
            applyBody();
            break;
        case TYPE::BULLET:
            // A bullet needs no permission: it is armed here whatever canActive held before.
            mark(false);
            canActive = true;
            applyBody();
            break;
        case TYPE::BALL:
        case TYPE::ROCK:
            if (!canActive) break;
            // A rock authored without a body still makes its sound.
            if (rid) {
                mark(false);
                applyBody();
            }
            if (type == TYPE::ROCK && playSound && MusicController::instance)
                MusicController::instance->SoundRock();
            break;
        case TYPE::ENEMY:
            // With canActive clear, the first call only marks the enemy and sets the flag, and a
            // second call gives it its body values. With the flag set beforehand, one call does
            // both.
            mark(true);
            if (canActive)
                applyBody();
            else
                canActive = true;
            break;
        case TYPE::BREAK:
            if (canActive) break;
            mark(true);
            canActive = true;
            break;
        case TYPE::DOWWHENDETECTDRAW:
            // The flag is tested but not set here, so activating this kind leaves canActive false
            // for whoever reads it later.
            if (!canActive) mark(false);
            break;
        case TYPE::STATIC:
        case TYPE::SEESAWTYPE1:
        case TYPE::SPAWNOTHEROBJECT:
        case TYPE::SEESAWTYPE2:
        case TYPE::SEESAWTYPE3:
        case TYPE::BOUCING:
        case TYPE::PLAYANIM:
            break;
    }
}

void ObjectController::PlayAnim(int index, const std::string& _name, bool loop) {
    PlayAnimOn(sa.get(), index, _name, loop);
}

void ObjectController::PlayAnimOn(SkeletonAnimation* sa, int index, const std::string& _name, bool loop) {
    if (!sa || _name.empty()) return;
    // The test looks at the name alone, so asking for the showing animation with a different loop
    // value changes nothing.
    if (sa->currentAnimationName() == _name) return;
    sa->setAnimation(index, _name, loop);
}

ObjectController* ObjectController::SpawnAtRunTime(const ObjectController& templateObject,
                                                   const GameObject& spawnPoint) {
    const GameObject* source = templateObject.gameObject();
    if (!source) return nullptr;
    // The same component in the copy: the template object may carry several level objects.
    size_t index = 0;
    // If the template component is not found, index ends up equal to the component count, the
    // lookup in the copy yields null and nothing is spawned.
    while (index < source->components().size() && source->components()[index].get() != &templateObject)
        ++index;

    Scene& scene = spawnPoint.scene() ? *spawnPoint.scene() : currentScene();
    auto copy = cloneTree(*source);
    copy->setLocalPosition(spawnPoint.position());
    copy->setLocalEulerAngles(spawnPoint.eulerAngles());
    auto* controller = index < copy->components().size()
                           ? dynamic_cast<ObjectController*>(copy->components()[index].get())
                           : nullptr;
    if (!controller) return nullptr;
    // Armed before it is created, so its created and enabled steps already see it live.
    controller->canActive = true;
    copy->setActive(true);
    GameObject* placed = scene.adopt(std::move(copy));
    if (!placed) return nullptr;
    Ref<ObjectController> alive(controller);
    if (!alive) return nullptr;
    // With canActive already set, a BALL or COUPLE copy passes its gate in ActiveMe and gets its
    // tag, layer and body values at once. Callers must still expect null from the earlier exits.
    controller->ActiveMe();
    return alive.get();
}

}  // namespace ink
