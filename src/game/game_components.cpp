#include "game/game_components.h"

#include "data/datacontroller.h"
#include "platform/registry.h"

namespace ink {

void registerGameComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<Datacontroller>("Datacontroller");
}

}  // namespace ink
