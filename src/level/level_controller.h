// LevelController: the root of every level template. It knows the level's
// objects, protectors and path followers, its rules and decorations, and hands
// the level from its intro to play and from play to its result. AnimBegin plays
// the optional intro animation.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class ObjectController;
class Protector;
class ObjectFollowPath;
class SkeletonAnimation;

class AnimBegin : public Component {
  public:
    Ref<SkeletonAnimation> sa;
    static void describe(ComponentFields& f);
    void start() override;
    void onDestroy() override;
    void Complete();

  private:
    int completeListener_ = -1;
};

class LevelController : public Component {
  public:
    enum class TYPE : int { DRAWOBJKILL = 0, DRAWOBJNOTKILL = 1 };
    enum class TYPETIME : int { ENDTIMEKILL = 0, ENDTIMEWIN = 1 };

    int indexSoundFinishToLose = -1;
    int indexSoundFinishToLose2 = -1;
    int indexSoundFinishToWin = -1;
    int indexSoundLoseBonus = -1;
    int specialLevel = 0;
    int timeCountResult = 3;
    std::string desText;
    Ref<GameObject> loseObj;
    Ref<GameObject> winObj;
    Ref<GameObject> effectLose;
    Ref<GameObject> effectWin;
    int countEnemy = 0;
    int coutCouple = 0;
    int countBreak = 0;
    Ref<AnimBegin> animBegin;
    TYPE type = TYPE::DRAWOBJKILL;
    TYPETIME typeTime = TYPETIME::ENDTIMEKILL;
    std::vector<Ref<ObjectController>> objControllers;
    std::vector<Ref<Protector>> protectors;
    std::vector<Ref<ObjectFollowPath>> objectFollowPaths;
    Ref<GameObject> allObject;
    Ref<GameObject> allProtector;
    Ref<GameObject> allObjectFollowPath;
    Ref<GameObject> allHint;
    std::vector<Ref<GameObject>> disableWhenLose;
    std::vector<Ref<GameObject>> disableWhenWin;
    std::vector<Ref<GameObject>> gameObjectDisableBegin;

    static void describe(ComponentFields& f);

    // Authoring step: rebuilds the stored lists and counters from the tree.
    void Load();
    void OnStart();
    void ActiveAllObject();
    void ActiveProtectorAfterAnim();
    void OnWaitResult(bool win, bool loseByDraw);
    void DisableAllObjWhenWhin();
};

std::span<const char* const> enumNames(LevelController::TYPE);
std::span<const char* const> enumNames(LevelController::TYPETIME);

}  // namespace ink
