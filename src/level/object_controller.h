// ObjectController: base of every level object (hazards, props, goals): the body
// values it takes when the level comes alive, the flags protectors read, its
// animations, and the activation table by kind. Also the identification table.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Rigidbody2D;
class Collider2D;
class SkeletonAnimation;

// Tags, layers and name fragments by which contact handlers recognise each other.
namespace ident {
constexpr const char* kTagCollision = "Collision";
constexpr const char* kTagOnDraw = "OnDraw";
constexpr const char* kLayerOnDraw = "OnDraw";
constexpr int kLayerDrawing = 14;
constexpr int kLayerDefault = 0;
constexpr const char* kDrawingPrefix = "Drawing";
constexpr const char* kMousePointer = "MousePointer";
constexpr const char* kProtect = "Protect";
constexpr const char* kEnemy = "Enemy";
constexpr const char* kBullet = "Bullet";
constexpr const char* kRock = "Rock";
constexpr const char* kCouple = "Couple";
constexpr const char* kFollowPath = "FollowPath";
constexpr const char* kBoxOut = "boxOut";
constexpr const char* kShoot = "Shoot";
constexpr const char* kNut = "Nut";
inline bool nameHas(const std::string& name, const char* fragment) {
    return name.find(fragment) != std::string::npos;
}
}  // namespace ident

class ObjectController : public Component {
  public:
    enum class TYPE : int {
        STATIC = 0,
        SEESAWTYPE1 = 1,
        FAN = 2,
        SPAWNOTHEROBJECT = 3,
        PORTAL = 4,
        COUPLE = 5,
        BALL = 6,
        ROCK = 7,
        STATICLOSE = 8,
        BULLET = 9,
        ENEMY = 10,
        BREAK = 11,
        SEESAWTYPE2 = 12,
        SEESAWTYPE3 = 13,
        BOUCING = 14,
        DOWWHENDETECTDRAW = 15,
        PLAYANIM = 16,
        OBJECTOUTOTHEROBJECT = 17,
    };

    float gravityWhenActive = 1;
    float massWhenActive = 1;
    Ref<Rigidbody2D> rid;
    Ref<Collider2D> collider;
    bool canActive = false;
    bool disableWhenLose = false;
    bool disableWhenWin = false;
    bool notPlayAnimLoseIfProtectKilledByDraw = false;
    Ref<ObjectController> myLink;
    std::vector<Ref<GameObject>> points;
    bool canDectectFan = false;
    std::string nameIdle;
    std::string nameWin;
    std::string nameLose;
    Ref<SkeletonAnimation> sa;
    bool loopWin = false;
    bool loopLose = false;
    bool playSound = false;
    std::string nameLoseBonus;
    TYPE type = TYPE::STATIC;
    bool loseObj = false;

    static void describe(ComponentFields& f);

    virtual void OnStart();
    virtual void ActiveMe();
    // This hazard has just killed a protector; a hazard driven along a path stops its driver.
    virtual void StopFollowPath() {}
    // False once the object has left play for good: the level's result then leaves its last look alone.
    virtual bool ReactsToResult() const { return true; }
    void PlayAnim(int index, const std::string& _name, bool loop);
    // Shared with the protectors: an animation already showing is not restarted.
    static void PlayAnimOn(SkeletonAnimation* sa, int index, const std::string& _name, bool loop);

    // Copies a level object template at the spawn point, arms it and activates it.
    static ObjectController* SpawnAtRunTime(const ObjectController& templateObject,
                                            const GameObject& spawnPoint);

  protected:
    // The shared activation steps: tag "Collision" and layer 0 (also on the collider's
    // object unless objectOnly), and the body values of the living level.
    void mark(bool objectOnly);
    void applyBody();
};

std::span<const char* const> enumNames(ObjectController::TYPE);

}  // namespace ink
