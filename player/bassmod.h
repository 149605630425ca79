// The module player's C interface: a shared object loaded at run time.
#pragma once

#include <cstdint>

#include "player/bass_values.h"

extern "C" {
// device: BassDefaultDevice or BassNoSoundDevice. Returns nonzero when the
// player is ready.
int BASSMOD_Init(std::int32_t device, std::int32_t freq, std::int32_t flags);
// Releases everything; harmless when called twice.
int BASSMOD_Free(void);
// mem 0: file is a path. Returns nonzero when the module is loaded.
int BASSMOD_MusicLoad(std::int32_t mem, const char* file, std::int32_t offset, std::int32_t length, std::int32_t flags);
// Starts the loaded module from its beginning in the background.
int BASSMOD_MusicPlay(void);
// Stops and releases the loaded module; harmless when none is loaded.
int BASSMOD_MusicFree(void);
// Pauses the playing module: the output goes quiet at once, nothing not yet
// heard is lost. Nonzero when it is paused (also when it was already).
int BASSMOD_MusicPause(void);
// Goes on from the very frame where the pause stopped. Zero when not paused.
int BASSMOD_MusicResume(void);
// Moves the loaded module to `ms` milliseconds from its start (to the start
// of the row there); past the end a looping module wraps round. A paused
// module stays paused. Nonzero on success.
int BASSMOD_MusicSetPosition(std::int32_t ms);
// Milliseconds into the module of what is heard now, or -1 when none is loaded.
std::int32_t BASSMOD_MusicGetPosition(void);
// Output volume in percent, 0 to 100 (100 at Init); it applies at once.
// Nonzero on success.
int BASSMOD_SetVolume(std::int32_t volume);
// The volume in percent, or -1 before Init.
std::int32_t BASSMOD_GetVolume(void);
// BassActivePlaying while the loaded module plays, BassActivePaused while
// it is paused, BassActiveStopped when none plays: none is loaded or
// started, or one that does not loop has played to its end and been heard.
std::int32_t BASSMOD_MusicIsActive(void);
// Whether the loaded module starts again from its restart position when it
// ends (nonzero) or ends there (0), from the pass it is in on; playing goes
// on unbroken. Nonzero on success.
int BASSMOD_MusicSetLoop(std::int32_t loop);
// The length of one pass of the module in milliseconds (no loop), or -1 when it cannot be loaded.
// mem 0: file is a path; otherwise file points at length bytes in memory.
std::int32_t BASSMOD_MusicGetLength(std::int32_t mem, const char* file, std::int32_t offset, std::int32_t length);
}

// Pointer types for the entry points looked up with dlsym.
using TBassInit = int (*)(std::int32_t, std::int32_t, std::int32_t);
using TBassFree = int (*)();
using TBassMusicLoad = int (*)(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t);
using TBassMusicPlay = int (*)();
using TBassMusicFree = int (*)();
using TBassMusicPause = int (*)();
using TBassMusicResume = int (*)();
using TBassMusicSetPosition = int (*)(std::int32_t);
using TBassMusicGetPosition = std::int32_t (*)();
using TBassSetVolume = int (*)(std::int32_t);
using TBassGetVolume = std::int32_t (*)();
using TBassMusicGetLength = std::int32_t (*)(std::int32_t, const char*, std::int32_t, std::int32_t);
using TBassMusicIsActive = std::int32_t (*)();
using TBassMusicSetLoop = int (*)(std::int32_t);
