/*
 * Gathers a level's objects and drives them through its phases. Load fills the lists and goal
 * counters from the child groups; OnStart, ActiveAllObject and OnWaitResult then walk those lists,
 * so Load has to run first. An intro runs alongside: OnStart hides the objects that must wait for
 * it, and AnimBegin calls back into ActiveProtectorAfterAnim to reveal them. The goal counters are
 * lowered from outside, by contact handlers such as those of enemies and breakables.
 */
#include "level/level_controller.h"

#include <array>

#include "game/game_controller.h"
#include "level/object_controller.h"
#include "level/object_follow_path.h"
#include "level/protector.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace ink {

namespace {
constexpr std::array<const char*, 2> kTypeNames = {"DRAWOBJKILL", "DRAWOBJNOTKILL"};
constexpr std::array<const char*, 2> kTypeTimeNames = {"ENDTIMEKILL", "ENDTIMEWIN"};

void hide(const Ref<GameObject>& o) {
    if (o) o->setActive(false);
}

// A registered component of `o` whose type is called `typeName`.
Component* componentNamed(const GameObject& o, std::string_view typeName) {
    // Components without registered type information are passed over, since they have no name to
    // compare.
    for (auto& c : o.components())
        if (c->type() && c->type()->name == typeName) return c.get();
    return nullptr;
}

// Breakables flagged notwin do not count towards the goal. Read through the
// registry so the level does not depend on the breakable's own header.
bool breakCountsTowardsWin(const GameObject& o) {
    // The first component that has a "notwin" field decides. Its value is read as JSON, and only a
    // boolean true takes the object out of the goal; an object without the field counts.
    for (auto& c : o.components()) {
        if (!c->type()) continue;
        const FieldInfo* f = c->type()->fields.find("notwin");
        if (!f) continue;
        Json v = f->write(c.get(), WriteContext{});
        return !(v.is_boolean() && v.get<bool>());
    }
    return true;
}

// Searches depth first, the object itself before its children. Inactive children are skipped with
// everything below them, so an intro that is switched off is not picked.
AnimBegin* firstShownAnimBegin(GameObject& o) {
    if (auto* a = o.getComponent<AnimBegin>()) return a;
    for (auto& ch : o.children())
        if (ch->activeSelf())
            if (auto* a = firstShownAnimBegin(*ch)) return a;
    return nullptr;
}
}  // namespace

std::span<const char* const> enumNames(LevelController::TYPE) {
    return kTypeNames;
}
std::span<const char* const> enumNames(LevelController::TYPETIME) {
    return kTypeTimeNames;
}

void AnimBegin::describe(ComponentFields& f) {
    f.field("sa", &AnimBegin::sa);
}

void AnimBegin::start() {
    // An intro that cannot play would keep the level closed for good: hand over at once.
    if (!sa || sa->currentAnimationName().empty()) {
        log::error("AnimBegin on \"" + gameObject()->name +
                   "\" has no intro animation to play; the level opens at once");
        Complete();
        return;
    }
    // The callback tests its own Ref before use, so a completion that arrives once the reference
    // is empty is dropped.
    Ref<AnimBegin> self(this);
    completeListener_ = static_cast<int>(sa->state().complete.add([self](TrackEntry&) {
        if (self) self->Complete();
    }));
}

void AnimBegin::onDestroy() {
    // -1 stands for "no listener", as when the intro could not play. The animation is tested as
    // well, because it may be gone before this component.
    if (completeListener_ >= 0 && sa) sa->state().complete.remove(static_cast<ListenerId>(completeListener_));
    completeListener_ = -1;
}

void AnimBegin::Complete() {
    // A looping intro completes again and again; only the first completion hands over.
    if (!gameObject()->activeInHierarchy()) return;
    LevelController* level = nullptr;
    if (auto* gc = GameController::instance) {
        gc->ChangeStageBegin();
        level = gc->levelController.get();
    }
    // Without a running game, or while it has no level, the nearest LevelController above the
    // intro takes over. If there is none either, the intro just hides itself.
    if (!level) level = gameObject()->getComponentInParent<LevelController>();
    if (level)
        level->ActiveProtectorAfterAnim();
    else
        gameObject()->setActive(false);
}

void LevelController::describe(ComponentFields& f) {
    f.field("indexSoundFinishToLose", &LevelController::indexSoundFinishToLose)
        .field("indexSoundFinishToLose2", &LevelController::indexSoundFinishToLose2)
        .field("indexSoundFinishToWin", &LevelController::indexSoundFinishToWin)
        .field("indexSoundLoseBonus", &LevelController::indexSoundLoseBonus)
        .field("specialLevel", &LevelController::specialLevel)
        .field("timeCountResult", &LevelController::timeCountResult)
        .field("desText", &LevelController::desText)
        .field("loseObj", &LevelController::loseObj)
        .field("winObj", &LevelController::winObj)
        .field("effectLose", &LevelController::effectLose)
        .field("effectWin", &LevelController::effectWin)
        .field("countEnemy", &LevelController::countEnemy)
        .field("coutCouple", &LevelController::coutCouple)
        .field("countBreak", &LevelController::countBreak)
        .field("animBegin", &LevelController::animBegin)
        // "type" names the component in a template entry, so the drawn-body rule is authored as "kind".
        .field("kind", &LevelController::type)
        .field("typeTime", &LevelController::typeTime)
        .field("objControllers", &LevelController::objControllers)
        .field("protectors", &LevelController::protectors)
        .field("objectFollowPaths", &LevelController::objectFollowPaths)
        .field("allObject", &LevelController::allObject)
        .field("allProtector", &LevelController::allProtector)
        .field("allObjectFollowPath", &LevelController::allObjectFollowPath)
        .field("allHint", &LevelController::allHint)
        .field("disableWhenLose", &LevelController::disableWhenLose)
        .field("disableWhenWin", &LevelController::disableWhenWin)
        .field("gameObjectDisableBegin", &LevelController::gameObjectDisableBegin);
}

void LevelController::Load() {
    // Counters and lists start empty, so loading again does not double them. Counts stored with
    // the level are replaced: a countEnemy of 5 with two enemies under allObject ends as 2.
    countEnemy = 0;
    coutCouple = 0;
    countBreak = 0;
    objControllers.clear();

    // The hint path rebuilds itself from its points; its component registers "Load".
    if (allHint)
        for (auto& ch : allHint->children())
            if (Component* drawObj = componentNamed(*ch, "DrawObj")) {
                std::string why;
                // Called by name through the registry, so this code needs no DrawObj header. A
                // failure is logged and loading goes on with the next child.
                if (!invokeMethod(*drawObj, "Load", Json(), &why))
                    log::error("hint path \"" + ch->name + "\" cannot rebuild: " + why);
            }

    if (allObject)
        for (auto& ch : allObject->children()) {
            // Only direct children carrying the controller themselves are collected; anything
            // nested deeper stays out of the list and the counts.
            auto* oc = ch->getComponent<ObjectController>();
            if (!oc) continue;
            switch (oc->type) {
                case ObjectController::TYPE::ENEMY:
                    ++countEnemy;
                    break;
                case ObjectController::TYPE::COUPLE:
                    ++coutCouple;
                    break;
                case ObjectController::TYPE::BREAK:
                    // The count must match what breakables later subtract: a notwin one never
                    // lowers it, so counting it would leave the goal out of reach.
                    if (breakCountsTowardsWin(*ch)) ++countBreak;
                    break;
                default:
                    break;
            }
            objControllers.emplace_back(oc);
        }

    protectors.clear();
    if (allProtector)
        for (auto& ch : allProtector->children())
            if (auto* p = ch->getComponent<Protector>()) protectors.emplace_back(p);

    objectFollowPaths.clear();
    if (allObjectFollowPath)
        for (auto& ch : allObjectFollowPath->children())
            if (auto* follower = ch->getComponent<ObjectFollowPath>()) {
                // Loaded before it joins the list, so OnStart finds each follower prepared.
                follower->Load();
                objectFollowPaths.emplace_back(follower);
            }

    hide(winObj);
    hide(loseObj);
    hide(effectWin);
    hide(effectLose);

    // Replaces any stored reference, and becomes null when no active intro exists, which OnStart
    // takes to mean that nothing has to wait.
    animBegin = firstShownAnimBegin(*gameObject());
}

void LevelController::OnStart() {
    for (auto& oc : objControllers)
        if (oc) oc->OnStart();
    for (auto& p : protectors)
        if (p) p->OnStart();
    for (auto& f : objectFollowPaths)
        if (f) f->OnStart();

    if (allHint) {
        allHint->setActive(false);
        // The points of the first hint path are hidden one by one, so making allHint active again
        // does not show them until each is switched on.
        if (GameObject* path = allHint->child(0))
            for (auto& point : path->children()) point->setActive(false);
    }

    hide(winObj);
    hide(loseObj);
    hide(effectWin);
    hide(effectLose);

    // Hidden only when an intro exists, because its completion is what brings these objects back.
    if (animBegin)
        for (auto& o : gameObjectDisableBegin) hide(o);
}

void LevelController::ActiveAllObject() {
    for (auto& oc : objControllers)
        if (oc) oc->ActiveMe();
    for (auto& p : protectors)
        if (p) p->ActiveMe();
    // Followers already running, or marked dontactiveagain, are left alone, so calling this again
    // does not restart them.
    for (auto& f : objectFollowPaths)
        if (f && !f->dontactiveagain && !f->canActive) {
            f->canActive = true;
            f->ActiveAllObjectController();
        }
}

void LevelController::ActiveProtectorAfterAnim() {
    for (auto& o : gameObjectDisableBegin)
        if (o) o->setActive(true);
    // An inactive intro is also what makes AnimBegin::Complete return early, so a looping one
    // hands over once.
    if (animBegin) animBegin->gameObject()->setActive(false);
}

// Movement stops first for either result, then the protectors are told, and only then do the other
// objects play their win or lose animation.
void LevelController::OnWaitResult(bool win, bool loseByDraw) {
    for (auto& f : objectFollowPaths) {
        if (!f) continue;
        // Clearing the flag alone would leave a body drifting on its remaining velocity, so its
        // constraints are frozen too.
        f->canActive = false;
        if (f->objectController && f->objectController->rid)
            f->objectController->rid->setConstraints(RigidbodyConstraints2D::FreezeAll);
    }
    for (auto& p : protectors)
        if (p) p->OnWaitResult(win, loseByDraw);

    if (win) {
        // ReactsToResult() lets an object opt out; a destroyed enemy, for example, keeps its own
        // animation.
        for (auto& oc : objControllers)
            if (oc && oc->ReactsToResult()) oc->PlayAnim(0, oc->nameWin, oc->loopWin);
        DisableAllObjWhenWhin();
        return;
    }
    for (auto& oc : objControllers) {
        if (!oc || !oc->ReactsToResult()) continue;
        // A flagged object keeps its current animation when the stroke killed the protector, but
        // still plays nameLose for other losses.
        if (loseByDraw && oc->notPlayAnimLoseIfProtectKilledByDraw) continue;
        oc->PlayAnim(0, oc->nameLose, oc->loopLose);
    }
    // Reached only on a loss, as the win branch has returned after hiding its own list.
    for (auto& o : disableWhenLose) hide(o);
}

void LevelController::DisableAllObjWhenWhin() {
    for (auto& o : disableWhenWin) hide(o);
}

}  // namespace ink
