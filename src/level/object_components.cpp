#include "game/game_components.h"
#include "level/couple_obj.h"
#include "level/object_controller.h"
#include "level/protector.h"
#include "platform/core/registry.h"

namespace ink {

void registerLevelObjectComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<ObjectController>("ObjectController");
    r.add<CoupleObj>("CoupleObj");
    r.add<Protector>("Protector");
    r.add<BoxProtector>("BoxProtector");
    r.add<ChangeDirProtector>("ChangeDirProtector");
}

}  // namespace ink
