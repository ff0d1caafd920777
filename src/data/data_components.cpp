/*
 * Registers the data controller's component type under the name "Datacontroller".
 */
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "platform/core/registry.h"

namespace ink {

void registerDataComponents() {
    ComponentRegistry::instance().add<Datacontroller>("Datacontroller");
}

}  // namespace ink
