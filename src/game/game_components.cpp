#include "game/game_components.h"

namespace ink {

void registerGameComponents() {
    registerDataComponents();
    registerAnalyticsComponents();
    registerFlowComponents();
    registerLevelComponents();
    registerLevelObjectComponents();
    registerDrawingComponents();
    registerPanelComponents();
    registerHelpComponents();
}

}  // namespace ink
