/*
 * Brings up the type system in a fixed order: project settings first, then the engine's component
 * types, then the game's own, subsystem by subsystem.
 */
#include "game/game_components.h"

#include "platform/core/project_settings.h"
#include "platform/platform_components.h"

namespace ink {

bool bootGameTypes(const std::string& resourcesRoot, std::string* error) {
    // A failed settings load returns here, before a single component type is registered.
    if (!ProjectSettings::instance().load(resourcesRoot + "/ProjectSettings.json", error)) return false;
    registerPlatformComponents();
    registerGameComponents();
    return true;
}

void registerGameComponents() {
    registerDataComponents();
    registerAnalyticsComponents();
    registerFlowComponents();
    registerLevelComponents();
    registerLevelObjectComponents();
    registerDrawingComponents();
    registerPanelComponents();
    registerHelpComponents();
    registerAdsComponents();
}

}  // namespace ink
