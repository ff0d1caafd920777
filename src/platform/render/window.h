// The desktop window: an SDL2 window (portrait by default, resizable, sharp on
// high-DPI screens, F11 for full screen) whose mouse acts as the finger, and
// the real-time loop that runs the engine and draws each frame.
#pragma once

#include <functional>
#include <string>

#include "platform/core/engine.h"

namespace ink {

struct WindowOptions {
    int width = 540;  // window size in screen points; shrunk to fit a smaller display
    int height = 960;
    std::string title = "Inkguard";
    // Wider than this (width over height) the play area stops growing; 0: it fills the window.
    double widestAspect = 3.0 / 4.0;
    // Runs once the window can draw, before its first frame, with the engine's screen
    // already the window's: start-up work the first frame needs and the window does
    // not, done after the window's own slow start rather than before it. False closes
    // the window (the exit code is 1).
    std::function<bool()> whenOpen;
};

// The window cannot be made smaller than this (points): the interface is laid out for it.
inline constexpr int kMinimumWindowWidth = 360;
inline constexpr int kMinimumWindowHeight = 640;

// Where the game draws inside a window's drawable area (pixels, origin top left): all
// of it, except that a window wider than `widestAspect` keeps a play area of that
// shape in the middle.
struct PlayArea {
    int x = 0, y = 0, width = 0, height = 0;
};
PlayArea playAreaFor(int drawableWidth, int drawableHeight,
                     double widestAspect = WindowOptions{}.widestAspect);

// Whether a renderer draws on the CPU: SDL's software renderer, or OpenGL on one
// of Mesa's CPU drivers (`description` is the driver's name and its GL renderer).
// The window then draws with our own rasteriser into its surface, which costs
// far less than handing those the game's many small triangles.
bool rasterisesOnTheCpu(bool softwareRenderer, std::string description);

// Runs the engine's current scene until the window is closed; returns the exit code.
int runWindow(Engine& engine, const WindowOptions& options);

// At the end of the program: closes the sound device and haptics, which hold SDL
// subsystems, then SDL itself.
void shutDownSdl();

}  // namespace ink
