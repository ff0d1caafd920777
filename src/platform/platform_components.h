// Registers every component type of the platform layer with the registry.
#pragma once

namespace ink {

void registerPlatformComponents();

}  // namespace ink
