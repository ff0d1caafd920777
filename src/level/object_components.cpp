/*
 * Enters the level's component classes in the shared registry, each under a string equal to its
 * class name. A template entry picks its component by that name, given as "type", so the strings
 * here and in the templates have to agree.
 */
#include "game/game_components.h"
#include "level/boucing_obj.h"
#include "level/break_obj.h"
#include "level/bullet_obj.h"
#include "level/couple_obj.h"
#include "level/down_obj.h"
#include "level/enemy.h"
#include "level/fan_obj.h"
#include "level/goal_triggers.h"
#include "level/object_controller.h"
#include "level/object_follow_path.h"
#include "level/object_out_other_object.h"
#include "level/object_spawners.h"
#include "level/portal_object.h"
#include "level/protector.h"
#include "level/see_saw_obj.h"
#include "platform/core/registry.h"

namespace ink {

// A new level component needs its own line here. The kinds of ObjectController are a separate
// matter: they are read from the "kind" field, and adding one changes nothing in this list.
void registerLevelObjectComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<ObjectController>("ObjectController");
    r.add<CoupleObj>("CoupleObj");
    r.add<ObjectFollowPath>("ObjectFollowPath");
    r.add<ObjectChildOfObjectFollowPath>("ObjectChildOfObjectFollowPath");
    r.add<ObjectSpawnOtherObject>("ObjectSpawnOtherObject");
    r.add<PlayAnimObj>("PlayAnimObj");
    r.add<PortalObject>("PortalObject");
    r.add<ObjectOutOtherObject>("ObjectOutOtherObject");
    r.add<Teleport>("Teleport");
    r.add<BulletObj>("BulletObj");
    r.add<Enemy>("Enemy");
    r.add<XObject>("XObject");
    r.add<TakeGiftObj>("TakeGiftObj");
    r.add<BreakObj>("BreakObj");
    r.add<BoucingObj>("BoucingObj");
    r.add<FanObj>("FanObj");
    r.add<FanDir>("FanDir");
    r.add<DownObj>("DownObj");
    r.add<SeeSawObj>("SeeSawObj");
    r.add<Protector>("Protector");
    r.add<BoxProtector>("BoxProtector");
    r.add<ChangeDirProtector>("ChangeDirProtector");
}

}  // namespace ink
