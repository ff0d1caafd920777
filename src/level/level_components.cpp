#include "game/game_components.h"
#include "level/level_controller.h"
#include "platform/core/registry.h"

namespace ink {

void registerLevelComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<LevelController>("LevelController");
    r.add<AnimBegin>("AnimBegin");
}

}  // namespace ink
