#include "game/game_components.h"
#include "level/couple_obj.h"
#include "level/object_controller.h"
#include "level/object_follow_path.h"
#include "level/object_out_other_object.h"
#include "level/object_spawners.h"
#include "level/portal_object.h"
#include "level/protector.h"
#include "platform/core/registry.h"

namespace ink {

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
    r.add<Protector>("Protector");
    r.add<BoxProtector>("BoxProtector");
    r.add<ChangeDirProtector>("ChangeDirProtector");
}

}  // namespace ink
