/*
 * Enters the gameplay, result, menu and loading components in the shared registry under string
 * names.
 */
#include "game/game_components.h"
#include "game/game_controller.h"
#include "game/loading_panel.h"
#include "game/menu_controller.h"
#include "platform/core/registry.h"
#include "ui/result_panel.h"

namespace ink {

void registerFlowComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<GameController>("GameController");
    r.add<CountTimeResult>("CountTimeResult");
    r.add<GamePlayPanel>("GamePlayPanel");
    r.add<ResultPanel>("ResultPanel");
    r.add<MenuController>("MenuController");
    // carriesLoader in game_commands.cpp finds this type by the same string, so the two must
    // match.
    r.add<LoadingPanel>("LoadingPanel");
    r.add<Bg>("Bg");
}

}  // namespace ink
