// What the desktop's window manager will do for the game's window.
#pragma once

namespace ink {

// False on a bare X server (no window manager): a full-screen request is then never
// granted, though SDL takes it as done, so the window must be sized by hand.
bool windowManagerGrantsFullscreen(const char* videoDriver);

}  // namespace ink
