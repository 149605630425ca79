// The module player's C interface: a shared object loaded at run time.
#pragma once

#include <cstdint>

extern "C" {
// device -1: the default sound output; -2: no sound (the song still runs in
// real time). Returns nonzero when the player is ready.
int BASSMOD_Init(std::int32_t device, std::int32_t freq, std::int32_t flags);
// Releases everything; harmless when called twice.
int BASSMOD_Free(void);
// mem 0: file is a path. Returns nonzero when the module is loaded.
int BASSMOD_MusicLoad(std::int32_t mem, const char* file, std::int32_t offset,
                      std::int32_t length, std::int32_t flags);
// Starts the loaded module from its beginning in the background.
int BASSMOD_MusicPlay(void);
// Stops and releases the loaded module; harmless when none is loaded.
int BASSMOD_MusicFree(void);
}

// Pointer types for the entry points looked up with dlsym.
using TBassInit = int (*)(std::int32_t, std::int32_t, std::int32_t);
using TBassFree = int (*)();
using TBassMusicLoad = int (*)(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t);
using TBassMusicPlay = int (*)();
using TBassMusicFree = int (*)();
