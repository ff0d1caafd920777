// FanObj: a fan blowing one world direction (whatever its rotation), and
// FanDir, its wind area, which pushes protectors, level objects and the drawn
// body that enter it, and marks the drawn body as blown.
#pragma once

#include <span>

#include "level/object_controller.h"

namespace ink {

class Protector;

class FanObj : public ObjectController {
  public:
    enum class DIR : int { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

    float speedMove = 400;  // strength of the push
    DIR dir = DIR::UP;

    static void describe(ComponentFields& f);
    // The push: the unit vector of dir times speedMove.
    Vec2 push() const;
};

std::span<const char* const> enumNames(FanObj::DIR);

class FanDir : public Component {
  public:
    Ref<FanObj> myFan;
    Ref<Protector> protector;  // plays "Shoot" when the drawn body enters the wind

    static void describe(ComponentFields& f);
    void onTriggerEnter(const Collision2D& c) override;
};

}  // namespace ink
