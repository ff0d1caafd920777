// BulletObj: a projectile, placed in a level or fired by a shooter. It flies
// straight along its up direction or is launched on an arc that gravity bends,
// may turn its nose along the arc, and drops once it has hit something.
#pragma once

#include <span>

#include "level/object_controller.h"

namespace ink {

class BulletObj : public ObjectController {
  public:
    enum class TYPEMOVE : int { MOVESTRAIGHT = 0, PARABOl = 1 };

    // Straight: speed in units per second. Arc: the scale given to dir at launch.
    float speedMove = 2;
    bool down = true;  // any contact gives it normal gravity
    bool dontActiveAgain = false;
    bool freeAll = false;
    TYPEMOVE typeMove = TYPEMOVE::MOVESTRAIGHT;
    Vec3 v_diff;      // last aim point of the nose turn
    float atan2 = 0;  // last nose angle, radians
    bool lookAt = true;
    Vec2 dir{-1, 1};  // arc launch direction; the launch velocity once launched

    static void describe(ComponentFields& f);

    void OnStart() override;
    void ActiveMe() override;
    void SetDir(float _attackrank);
    void lateUpdate() override;
    void onCollisionEnter(const Collision2D& c) override;
    // The shot is sent off again (a portal's exit): a new flight, whose nose turns again.
    void NewFlight() { landed_ = false; }

  private:
    void Launch();

    bool landed_ = false;  // has hit something: the flight, and with it the nose turn, is over
};

std::span<const char* const> enumNames(BulletObj::TYPEMOVE);

}  // namespace ink
