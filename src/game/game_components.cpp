#include "game/game_components.h"

namespace ink {

void registerGameComponents() {
    registerDataComponents();
    registerAnalyticsComponents();
    registerFlowComponents();
    registerLevelComponents();
    registerDrawingComponents();
    registerPanelComponents();
}

}  // namespace ink
