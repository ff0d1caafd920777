// BreakObj: a breakable that cracks under hits ("Nut" + hits left) and breaks.
// Mode A (killByRock) counts rocks and projectiles and wins at once; mode B
// counts drawn-body hits towards the level's countBreak goal.
#pragma once

#include "level/object_controller.h"

namespace ink {

class Protector;

class BreakObj : public ObjectController {
  public:
    int countBreak = 0;  // hits still needed to break this one
    bool killByRock = false;
    bool drag = false;        // mode B: the drawn body survives the hit
    bool detectDraw = false;  // mode B: only a stroke that came through a portal breaks it
    Ref<Protector> myProtector;
    bool disableProtectorWhenWin = false;
    bool notwin = false;  // mode B: vanishes when hit, counts for nothing

    static void describe(ComponentFields& f);

    void ActiveMe() override;
    void EndFunc() {}
    void onCollisionEnter(const Collision2D& c) override;

  private:
    void hitByRock(const Collision2D& c);
    void hitByDrawing(const Collision2D& c);
    // Plays the crack of the hits left; false once nothing is left to crack.
    bool crack();
};

}  // namespace ink
