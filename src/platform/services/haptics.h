// One medium-impact pulse for game feedback, through SDL's haptic support where
// the device has a rumble motor, and nothing elsewhere. Every pulse asked for is
// counted; only in the device services' Live mode does a motor run.
#pragma once

namespace ink {

class Haptics {
  public:
    static void pulseMedium();
    static int pulseCount();  // pulses asked for since start or the last reset
    static void resetPulseCount();
    // Closes the haptic device; call before SDL_Quit.
    static void shutdown();
};

}  // namespace ink
