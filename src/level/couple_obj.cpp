/*
 * Loops the idle animation after the base start-up, if there is one.
 */
#include "level/couple_obj.h"

namespace ink {

void CoupleObj::OnStart() {
    ObjectController::OnStart();
    if (sa) PlayAnim(0, nameIdle, true);
}

}  // namespace ink
