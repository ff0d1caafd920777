/*
 * Adds the level's component types to the shared registry under fixed names, which lookups by type
 * name depend on.
 */
#include "game/game_components.h"
#include "level/level_controller.h"
#include "level/result_mark.h"
#include "platform/core/registry.h"

namespace ink {

void registerLevelComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<LevelController>("LevelController");
    r.add<AnimBegin>("AnimBegin");
    r.add<ResultMark>("ResultMark");
}

}  // namespace ink
