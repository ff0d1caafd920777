/*
 * Registers the component types of the animation, localization, audio, render, UI and physics
 * modules in one run, with the registry's engine-types setting on throughout.
 */
#include "platform/platform_components.h"

#include "platform/animation/animation_components.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/services/localization.h"
#include "platform/ui/ui_components.h"

namespace ink {

void registerPlatformComponents() {
    // Each module adds its component types here.
    ComponentRegistry::instance().setAddingEngineTypes(true);
    registerAnimationComponents();
    registerLocalizationComponents();
    registerAudioComponents();
    registerRenderComponents();
    registerUiComponents();
    registerPhysicsComponents();
    // Turned off last, so types added after this call are not registered under that setting.
    ComponentRegistry::instance().setAddingEngineTypes(false);
}

}  // namespace ink
