// The module player's library as the shell opens it: the one running the
// music, the image built into the program opened from memory, and modules
// measured with it.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

// The player library once the music has it running; it stays open until
// the process ends.
extern void* LoadedPlayer;

// The built-in image (the resource BASSMODL) opened without a file on the
// disk; null when it cannot be.
void* OpenPlayerFromMemory();

// The entry point name of lib as fn; false when it has none.
template <class Fn>
bool Find(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

// One pass of the module in milliseconds, measured by the built-in player
// opened from memory (no file is written, no sound made); -1 when the
// player or the module cannot be loaded.
std::int32_t MeasureModule(const char* bytes, std::size_t size);
