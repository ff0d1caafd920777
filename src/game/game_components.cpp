#include "game/game_components.h"

#include "analytics/event_controller.h"
#include "data/datacontroller.h"
#include "platform/registry.h"

namespace ink {

void registerGameComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<Datacontroller>("Datacontroller");
    r.add<EventController>("EventController");
    r.add<QuorvaleObjectScript>("QuorvaleObjectScript");
}

}  // namespace ink
