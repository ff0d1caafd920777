/*
 * Plays a short rumble on the first SDL haptic device and counts the requests. The device is
 * opened lazily by the first Live pulse, and the outcome, good or bad, is kept until shutdown
 * clears it.
 */
#include "platform/services/haptics.h"

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/services/device.h"
#include "platform/services/sdl_subsystems.h"

namespace ink {

namespace {

constexpr float kMediumStrength = 0.5f;
constexpr Uint32 kMediumMilliseconds = 40;

struct HapticState {
    int count = 0;
    bool opened = false;  // tried once; a device without rumble is not asked again
    SDL_Haptic* device = nullptr;
};

HapticState& state() {
    static HapticState s;
    return s;
}

SDL_Haptic* rumbleDevice() {
    auto& s = state();
    // Once the subsystem is gone the handle dangles, so it is dropped without being closed.
    if (s.device && !SDL_WasInit(SDL_INIT_HAPTIC)) s.device = nullptr;  // SDL shut down under us
    if (s.opened) return s.device;
    s.opened = true;
    if (std::string why; !startSdlSubsystem(SDL_INIT_HAPTIC, &why)) {
        log::info("no haptic support: " + why);
        return nullptr;
    }
    if (SDL_NumHaptics() < 1) return nullptr;
    SDL_Haptic* device = SDL_HapticOpen(0);
    if (!device) return nullptr;
    // Rumble must be initialised before it can be played; a device that fails here is closed at
    // once.
    if (SDL_HapticRumbleSupported(device) != SDL_TRUE || SDL_HapticRumbleInit(device) != 0) {
        SDL_HapticClose(device);
        return nullptr;
    }
    s.device = device;
    return device;
}

}  // namespace

void Haptics::pulseMedium() {
    // Counted before the mode test, so Recorded mode counts too.
    ++state().count;
    if (Device::serviceMode() == ServiceMode::Recorded) return;
    if (SDL_Haptic* device = rumbleDevice())
        SDL_HapticRumblePlay(device, kMediumStrength, kMediumMilliseconds);
}

int Haptics::pulseCount() {
    return state().count;
}
void Haptics::resetPulseCount() {
    state().count = 0;
}

void Haptics::shutdown() {
    auto& s = state();
    if (s.device && SDL_WasInit(SDL_INIT_HAPTIC)) SDL_HapticClose(s.device);
    if (s.opened && SDL_WasInit(SDL_INIT_HAPTIC)) stopSdlSubsystem(SDL_INIT_HAPTIC);
    // Keeps the count but clears opened, so a later pulse may try the device again.
    s = HapticState{.count = s.count};
}

}  // namespace ink
