// Starting and stopping SDL's subsystems from more than one thread: SDL keeps their
// reference counts unguarded, and the sound device opens beside the window.
#pragma once

#include <cstdint>
#include <string>

namespace ink {

// SDL_InitSubSystem under the one lock; false with SDL's reason in `error`.
bool startSdlSubsystem(uint32_t flags, std::string* error = nullptr);
// SDL_QuitSubSystem under the same lock.
void stopSdlSubsystem(uint32_t flags);
// SDL_Quit under the same lock: the end of the program.
void stopSdl();
// Frees what SDL keeps for the calling thread (its error text); a thread SDL did
// not start calls it before it ends, or that is never freed.
void releaseSdlThreadState();

}  // namespace ink
