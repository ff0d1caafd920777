#include "game/game_components.h"
#include "platform/registry.h"

namespace ink {

void registerLevelObjectComponents() {
}

}  // namespace ink
