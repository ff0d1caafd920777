// Registers every component type of the game with the registry. Each
// subsystem registers its own types in its own file.
#pragma once

namespace ink {

void registerGameComponents();

void registerDataComponents();
void registerAnalyticsComponents();
void registerFlowComponents();
void registerLevelComponents();
void registerLevelObjectComponents();
void registerDrawingComponents();
void registerPanelComponents();
void registerHelpComponents();

}  // namespace ink
