#include "platform/platform_components.h"

namespace ink {

void registerPlatformComponents() {
    // Each module adds its component types here.
}

}  // namespace ink
