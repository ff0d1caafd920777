// The protector family: Protector (the character: animations, activation,
// walking, result, projectile), BoxProtector (its hit box: the contact rules
// that lose the level, join couples and pass portals) and ChangeDirProtector
// (an area that turns walkers around or kills them).
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Collider2D;
class Rigidbody2D;
class SkeletonAnimation;
class ObjectController;

// The character itself. It does nothing on contact; BoxProtector and ChangeDirProtector act on it
// from outside.
class Protector : public Component {
  public:
    bool disableWhenLose = false;
    // Lets the drawn body end the attempt in a DRAWOBJKILL level.
    bool canskillbuyDrawn = true;
    Ref<Collider2D> box;
    Ref<Rigidbody2D> rid;
    bool canActive = false;
    float gravityWhenActive = 1;
    bool canDectectFan = false;
    // -1 stands still, 0 waits for ActiveMe to start the walk, 1 walks.
    int activeMove = -1;
    // Multiplied by the physics step before it becomes a velocity, hence the large default.
    float speedMove = 100;
    // nameLose2 may stay empty; nameLose then serves for both kinds of loss.
    std::string nameIdle, nameWin, nameLose, nameLose2, nameMove, nameFall;
    Ref<SkeletonAnimation> sa;
    bool loopWin = false, loopLose = false;
    bool disableBoxWhenLose = false;
    bool resetPos = false;
    Vec2 originPos;
    // The x and y Euler angles, not a direction.
    Vec2 originRot;
    Ref<ObjectController> bullet;
    Ref<ObjectController> bulletTemp;
    Ref<GameObject> spawnPoint;
    Vec2 dirTemp;

    static void describe(ComponentFields& f);

    void fixedUpdate() override;
    void onDestroy() override;

    void OnStart();
    void ActiveMe();
    void OnWaitResult(bool win, bool loseByDraw);
    void PlayAnim(int index, const std::string& _name, bool loop);
    void EventFunc(const std::string& eventName);
    void Complete(const std::string& animationName);
    void Shoot();

  private:
    // Ids of the callbacks on the skeleton; -1 means none is registered.
    int eventListener_ = -1, completeListener_ = -1;
};

class BoxProtector : public Component {
  public:
    Ref<Protector> myProtector;
    // The partner joined last, kept so that repeated contacts with it do not count again.
    Ref<ObjectController> coupleTemp;
    Vec2 rotateTemp;

    static void describe(ComponentFields& f);
    void onCollisionEnter(const Collision2D& c) override;
    void onTriggerEnter(const Collision2D& c) override;

  private:
    void handleContact(GameObject& other);
    void meetCouple(ObjectController& partner);
    void passPortal(ObjectController& portal);
    void Lose(ObjectController* hazard);
};

class ChangeDirProtector : public Component {
  public:
    Vec2 rotateTemp;
    bool bouderKillProtect = false;
    // The y angle a walker is given, in degrees; unused when bouderKillProtect is set.
    float rot = 0;

    static void describe(ComponentFields& f);
    void onTriggerEnter(const Collision2D& c) override;
};

}  // namespace ink
