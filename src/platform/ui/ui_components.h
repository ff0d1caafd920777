// Registers the interface toolkit's component types (canvas, rect transform,
// images, texts, controls, scroll and list views) with the registry.
#pragma once

namespace ink {

void registerUiComponents();

}  // namespace ink
