/*
 * Registers the event controller and the attribution starter under the names the component
 * registry knows them by.
 */
#include "analytics/event_controller.h"
#include "game/game_components.h"
#include "platform/core/registry.h"

namespace ink {

void registerAnalyticsComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<EventController>("EventController");
    r.add<QuorvaleObjectScript>("QuorvaleObjectScript");
}

}  // namespace ink
