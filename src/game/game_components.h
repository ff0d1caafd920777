// Registers every component type of the game with the registry.
#pragma once

namespace ink {

void registerGameComponents();

}  // namespace ink
