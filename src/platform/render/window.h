// The desktop window: an SDL2 window (portrait by default, resizable, sharp on
// high-DPI screens, F11 for full screen) whose mouse acts as the finger, and
// the real-time loop that runs the engine and draws each frame.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace ink {

struct WindowOptions {
    int width = 540;  // window size in screen points; shrunk to fit a smaller display
    int height = 960;
    std::string title = "Inkguard";
    // Wider than this (width over height) the play area stops growing; 0: it fills the window.
    double widestAspect = 3.0 / 4.0;
};

// Runs the engine's current scene until the window is closed; returns the exit code.
int runWindow(Engine& engine, const WindowOptions& options);

// At the end of the program: closes the sound device and haptics, which hold SDL
// subsystems, then SDL itself.
void shutDownSdl();

}  // namespace ink
