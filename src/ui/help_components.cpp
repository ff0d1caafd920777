/*
 * Enters the two tutorial aid components in the shared registry under fixed string names.
 */
#include "game/game_components.h"
#include "platform/core/registry.h"
#include "ui/hand_tut.h"

namespace ink {

void registerHelpComponents() {
    auto& registry = ComponentRegistry::instance();
    registry.add<HandTut>("HandTut");
    registry.add<HelpPanel>("HelpPanel");
}

}  // namespace ink
