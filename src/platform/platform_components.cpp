#include "platform/platform_components.h"

#include "platform/animation_components.h"
#include "platform/audio.h"
#include "platform/localization.h"
#include "platform/physics.h"
#include "platform/renderer.h"
#include "platform/ui_components.h"

namespace ink {

void registerPlatformComponents() {
    // Each module adds its component types here.
    registerAnimationComponents();
    registerLocalizationComponents();
    registerAudioComponents();
    registerRenderComponents();
    registerUiComponents();
    registerPhysicsComponents();
}

}  // namespace ink
