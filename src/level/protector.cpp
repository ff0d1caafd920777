/*
 * Runs a character through a level, from waiting to walking, shooting and showing the win or the
 * loss. BoxProtector turns contacts into outcomes: handleContact sorts whatever touched the box by
 * tag, name and type, then ends the attempt, joins a couple or goes through a portal. The state
 * they share is Protector::activeMove: fixedUpdate walks only while it is 1, and the activation,
 * couple, portal and result code set it. ChangeDirProtector turns a walker by its y angle, which
 * fixedUpdate picks up through the object's right direction.
 */
#include "level/protector.h"

#include "data/data_param.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/object_controller.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "ui/music_controller.h"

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

namespace {

// Null until a GameController exists, so callers test the result.
GameController* game() {
    return GameController::instance;
}

LevelController* levelOf() {
    auto* g = game();
    return g ? g->levelController.get() : nullptr;
}

bool playing() {
    auto* g = game();
    return g && g->state == GameController::STATE::PLAY;
}

// Accepts null, since a body is optional on characters and on level objects.
void freezeAll(Rigidbody2D* body) {
    if (body) body->setConstraints(RigidbodyConstraints2D::FreezeAll);
}

}  // namespace

// The step length is a factor of the speed: speedMove 100 with a 0.02 s step gives 2 units per
// second, so a change of the physics step changes the walking speed too. A y angle of 180 makes
// right().x equal to -1 and the walk goes the other way.
void Protector::fixedUpdate() {
    if (activeMove != 1 || !rid) return;
    // Keeps falling naturally while walking along its facing.
    dirTemp = {speedMove * gameTime().fixedDeltaTime * gameObject()->right().x, rid->velocity().y};
    rid->setVelocity(dirTemp);
}

// OnStart calls this as well, so it only takes off the two listeners. Setting the ids back to -1
// makes a repeated call harmless.
void Protector::onDestroy() {
    if (!sa) return;
    if (eventListener_ >= 0) sa->state().event.remove(static_cast<ListenerId>(eventListener_));
    if (completeListener_ >= 0) sa->state().complete.remove(static_cast<ListenerId>(completeListener_));
    eventListener_ = completeListener_ = -1;
}

void Protector::OnStart() {
    if (sa) {
        onDestroy();  // a second start must not hear every event twice
        // The listener lists belong to the skeleton and can outlive this component, so each
        // callback holds a Ref and tests it before use.
        Ref<Protector> self(this);
        completeListener_ = static_cast<int>(sa->state().complete.add([self](TrackEntry& entry) {
            if (self) self->Complete(entry.animationName());
        }));
        eventListener_ =
            static_cast<int>(sa->state().event.add([self](TrackEntry&, const SkeletonEventKey& e) {
                if (self) self->EventFunc(e.name);
            }));
        PlayAnim(0, nameIdle, true);
    }
    // Records the place that OnWaitResult puts back. Only x and y are kept; the z position and the
    // z angle come back as 0.
    if (resetPos) {
        Vec3 p = gameObject()->position();
        Vec3 e = gameObject()->eulerAngles();
        originPos = {p.x, p.y};
        originRot = {e.x, e.y};
    }
}

// The layers change even when canActive is false; gravity, walking and the fall animation need the
// flag.
void Protector::ActiveMe() {
    if (box) {
        gameObject()->setLayer(ident::kLayerDefault);
        box->gameObject()->setLayer(ident::kLayerDefault);
    }
    if (!canActive) return;
    if (rid) {
        rid->setGravityScale(gravityWhenActive);
        // 0 means ready to walk and becomes 1 here. The default of -1 is left alone, so such a
        // character falls but does not walk.
        if (activeMove == 0) activeMove = 1;
    }
    PlayAnim(0, nameFall, true);
}

// Stops the character and shows the result. A loss by drawing uses nameLose2 when it is set and
// raises the sound flag; with an empty nameLose2 it is shown like any other loss.
void Protector::OnWaitResult(bool win, bool loseByDraw) {
    // Walking ends along with the freeze, or fixedUpdate would go on writing a velocity to the
    // body.
    activeMove = -1;
    freezeAll(rid.get());
    // Applies after a win as well as after a loss.
    if (box && disableBoxWhenLose) box->setEnabled(false);
    if (win) {
        PlayAnim(0, nameWin, loopWin);
    } else if (loseByDraw && !nameLose2.empty()) {
        PlayAnim(0, nameLose2, loopLose);
        DataParam::playSoundEmojiForLose = true;
    } else {
        PlayAnim(0, nameLose, loopLose);
    }
    if (resetPos) {
        gameObject()->setPosition({originPos.x, originPos.y, 0});
        gameObject()->setEulerAngles({originRot.x, originRot.y, 0});
        // The body holds its own position and angle, so it is put back together with the object.
        if (rid) {
            rid->setPosition(originPos);
            rid->setRotation(0);
        }
    }
}

void Protector::PlayAnim(int index, const std::string& _name, bool loop) {
    ObjectController::PlayAnimOn(sa.get(), index, _name, loop);
}

// The shot is timed by the animation: the projectile leaves when the skeleton raises the kShoot
// event, not when the animation starts.
void Protector::EventFunc(const std::string& eventName) {
    log::error(eventName);
    if (eventName == ident::kShoot) Shoot();
}

// Goes back to idle once the shooting animation has run through; the end of any other animation
// changes nothing.
void Protector::Complete(const std::string& animationName) {
    if (animationName == ident::kShoot) PlayAnim(0, nameIdle, true);
}

// Without a bullet template this does nothing; without a spawnPoint the copy appears at the
// character itself. bulletTemp refers to the latest copy only.
void Protector::Shoot() {
    if (!bullet) return;
    const GameObject& at = spawnPoint ? *spawnPoint : *gameObject();
    bulletTemp = ObjectController::SpawnAtRunTime(*bullet, at);
}

void BoxProtector::describe(ComponentFields& f) {
    f.field("myProtector", &BoxProtector::myProtector)
        .field("coupleTemp", &BoxProtector::coupleTemp)
        .field("rotateTemp", &BoxProtector::rotateTemp);
}
void BoxProtector::onCollisionEnter(const Collision2D& c) {
    if (c.gameObject) handleContact(*c.gameObject);
}

// Portals and other pass-through partners are triggers; they follow the same rules.
void BoxProtector::onTriggerEnter(const Collision2D& c) {
    if (c.gameObject) handleContact(*c.gameObject);
}

namespace {

// The level object behind a collider: on the collider's own object, else on the
// object that carries it (a collider may sit on a child of its level object).
ObjectController* levelObjectOf(GameObject& o) {
    return o.getComponentInParent<ObjectController>();
}

}  // namespace

// Sorts one contact. Objects tagged kTagCollision are tested by name first and by type after that;
// the drawn body has its own tag and branch. Both branches act only in the PLAY state.
void BoxProtector::handleContact(GameObject& other) {
    Protector* protector = myProtector.get();
    if (other.tag == ident::kTagCollision) {
        if (!playing()) return;
        log::error(other.name);
        ObjectController* oc = levelObjectOf(other);
        // A fragment counts on the touching collider's object or on its level object.
        auto named = [&](const char* fragment) {
            return ident::nameHas(other.name, fragment) ||
                   (oc && ident::nameHas(oc->gameObject()->name, fragment));
        };
        ObjectController* hit = nullptr;
        // The first matching name decides, so an object named as both enemy and bullet counts as
        // an enemy. This branch returns and so skips the bonus animation and sound further down.
        if (named(ident::kEnemy)) {
            if (oc && oc->loseObj) Lose(oc);
            return;
        } else if (named(ident::kBullet)) {
            // This can be null when the collider has no level object; the test of hit below covers
            // that.
            hit = oc;
            log::error("====== cham dan");
        } else if (named(ident::kFollowPath)) {
            if (!oc || !oc->loseObj) return;
            oc->StopFollowPath();
            Lose(oc);
            return;
        } else {
            hit = oc;
            if (!hit) return;
            // Joining or passing does not end the handling: an object with loseObj set still
            // reaches Lose below. meetCouple turns such a partner away, so it never counts as
            // joined.
            if (hit->type == ObjectController::TYPE::COUPLE) {
                meetCouple(*hit);
            } else if (hit->type == ObjectController::TYPE::PORTAL && hit->canActive) {
                passPortal(*hit);
            }
        }
        if (hit && hit->loseObj) {
            Lose(hit);
            if (!hit->nameLoseBonus.empty()) {
                if (protector) protector->PlayAnim(0, hit->nameLoseBonus, false);
                auto* lc = levelOf();
                if (MusicController::instance && lc)
                    MusicController::instance->PlaySoundFinishToLose(true, lc->indexSoundLoseBonus);
            }
        }
    } else if (other.tag == ident::kTagOnDraw && playing()) {
        if (!protector) return;
        // Touching the drawn body starts the move animation in any level type; the loss below
        // needs both a DRAWOBJKILL level and the character's own flag.
        protector->PlayAnim(0, protector->nameMove, true);
        auto* lc = levelOf();
        // A level was found through game(), so that pointer is not null in the call below. The
        // true sets this loss apart from those of Lose, which passes false.
        if (lc && lc->type == LevelController::TYPE::DRAWOBJKILL && protector->canskillbuyDrawn)
            game()->LoseFunc(true);
    }
}

void BoxProtector::meetCouple(ObjectController& partner) {
    // Several colliders can report the same partner; coupleTemp lets it count once.
    if (!partner.canActive || partner.loseObj || coupleTemp == &partner) return;
    coupleTemp = &partner;
    Protector* protector = myProtector.get();
    if (auto* lc = levelOf()) {
        lc->coutCouple -= 1;
        // With coutCouple at 2, the first join leaves 1 and play goes on; the next leaves 0 and
        // wins the level.
        if (lc->coutCouple < 1) {
            lc->typeTime = LevelController::TYPETIME::ENDTIMEWIN;
            if (MusicController::instance)
                MusicController::instance->PlaySoundFinishToWin(true, lc->indexSoundFinishToWin);
            if (protector) protector->PlayAnim(0, protector->nameWin, protector->loopWin);
            partner.PlayAnim(0, partner.nameWin, partner.loopWin);
            lc->DisableAllObjWhenWhin();
        }
    }
    // Both partners stop here, even while other couples are still to be joined.
    if (protector) {
        protector->activeMove = -1;
        freezeAll(protector->rid.get());
    }
    freezeAll(partner.rid.get());
    if (partner.disableWhenWin) partner.gameObject()->setActive(false);
}

// Moves the character to the first point of the linked portal. Without a character or that point
// it logs and leaves everything as it was.
void BoxProtector::passPortal(ObjectController& portal) {
    Protector* protector = myProtector.get();
    ObjectController* exitPortal = portal.myLink.get();
    GameObject* exit = exitPortal && !exitPortal->points.empty() ? exitPortal->points[0].get() : nullptr;
    if (!protector || !exit) {
        log::error("portal \"" + portal.name() + "\" has no linked exit point");
        return;
    }
    GameObject& character = *protector->gameObject();
    Vec3 to = exit->position();
    // Object and body are moved together so they agree on the place; the character keeps its own
    // depth.
    character.setPosition({to.x, to.y, character.position().z});
    if (protector->rid) protector->rid->setPosition({to.x, to.y});
    if (MusicController::instance) MusicController::instance->SoundJumpPortal();
    auto* lc = levelOf();
    if (lc && lc->specialLevel != 0) {
        if (protector->rid) {
            // Cleared first, so that the push does not add to the speed the character arrived
            // with.
            protector->rid->setVelocity({0, 0});
            protector->rid->addForce(exit->up() * portal.gravityWhenActive);
        }
        lc->typeTime = LevelController::TYPETIME::ENDTIMEKILL;
    } else {
        // The character leaves the exit walking, even if it stood still before. It takes the
        // exit's x and y angles, and z is 0 so that it stays upright.
        protector->activeMove = 1;
        Vec3 e = exit->eulerAngles();
        rotateTemp = {e.x, e.y};
        character.setEulerAngles({rotateTemp.x, rotateTemp.y, 0});
    }
}

// Reports the loss, then hides the hazard and the character, each only if its own disableWhenLose
// is set. hazard may be null.
void BoxProtector::Lose(ObjectController* hazard) {
    if (auto* g = game()) g->LoseFunc(false);
    if (hazard && hazard->disableWhenLose) hazard->gameObject()->setActive(false);
    if (myProtector && myProtector->disableWhenLose) myProtector->gameObject()->setActive(false);
}

void ChangeDirProtector::describe(ComponentFields& f) {
    f.field("rotateTemp", &ChangeDirProtector::rotateTemp)
        .field("bouderKillProtect", &ChangeDirProtector::bouderKillProtect)
        .field("rot", &ChangeDirProtector::rot);
}
// Reacts only to objects whose name holds the kProtect fragment. A kill area ends the attempt and
// never turns anyone.
void ChangeDirProtector::onTriggerEnter(const Collision2D& c) {
    GameObject* other = c.gameObject;
    if (!other || !ident::nameHas(other->name, ident::kProtect)) return;
    if (bouderKillProtect) {
        // A character falling out after the result must not turn a finished attempt into a loss.
        auto* g = game();
        if (g && g->state != GameController::STATE::RESULT) g->LoseFunc(false);
        return;
    }
    // Turn the character itself, whichever of its colliders crossed the line.
    GameObject* target = other;
    if (auto* box = other->getComponent<BoxProtector>(); box && box->myProtector)
        target = box->myProtector->gameObject();
    // rot is a heading to take, not an angle to add: with rot at 180, a second crossing leaves the
    // walker at 180.
    rotateTemp = {target->eulerAngles().x, rot};
    target->setEulerAngles({rotateTemp.x, rotateTemp.y, 0});
    log::error("zooooooooooooooo");
}

}  // namespace ink
