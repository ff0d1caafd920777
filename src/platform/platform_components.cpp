#include "platform/platform_components.h"

#include "platform/localization.h"

namespace ink {

void registerPlatformComponents() {
    // Each module adds its component types here.
    registerLocalizationComponents();
}

}  // namespace ink
