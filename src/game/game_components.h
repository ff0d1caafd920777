// Registers every component type of the game with the registry. Each
// subsystem registers its own types in its own file.
#pragma once

#include <string>

namespace ink {

// What every run of the game needs before it loads a scene: the project settings under
// `resourcesRoot` (layers, tags) and every component type, engine and game.
bool bootGameTypes(const std::string& resourcesRoot, std::string* error = nullptr);

void registerGameComponents();

void registerDataComponents();
void registerAnalyticsComponents();
void registerFlowComponents();
void registerLevelComponents();
void registerLevelObjectComponents();
void registerDrawingComponents();
void registerPanelComponents();
void registerHelpComponents();
void registerAdsComponents();

}  // namespace ink
