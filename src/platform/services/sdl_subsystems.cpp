/*
 * Calls that start or stop SDL's subsystems run under one process-wide mutex, so they cannot
 * overlap between threads; freeing the calling thread's own SDL data takes no lock.
 */
#include "platform/services/sdl_subsystems.h"

#include <SDL.h>

#include <mutex>

namespace ink {

namespace {
std::mutex& subsystemLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

bool startSdlSubsystem(uint32_t flags, std::string* error) {
    std::lock_guard lock(subsystemLock());
    if (SDL_InitSubSystem(flags) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

void stopSdlSubsystem(uint32_t flags) {
    std::lock_guard lock(subsystemLock());
    SDL_QuitSubSystem(flags);
}

void stopSdl() {
    std::lock_guard lock(subsystemLock());
    SDL_Quit();
}

void releaseSdlThreadState() {
    SDL_TLSCleanup();
}

}  // namespace ink
