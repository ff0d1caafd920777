#include "platform/platform_components.h"

#include "platform/audio.h"
#include "platform/localization.h"
#include "platform/ui_components.h"

namespace ink {

void registerPlatformComponents() {
    // Each module adds its component types here.
    registerLocalizationComponents();
    registerAudioComponents();
    registerUiComponents();
}

}  // namespace ink
