// The module player's library as the shell opens it: the one running the
// music, the image built into the program opened from memory, and modules
// measured with it.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

#include "player/bassmod.h"

// The entry point name of lib as fn; false when it has none.
template <class Fn>
bool Find(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

// The player library once the music has it running, and its entry points
// (null until then). The library is called through these C function
// pointers; once running it stays open until the process ends.
class TPlayerLibrary {
public:
    void* Handle = nullptr;
    TBassFree BASSMOD_FreeProc = nullptr;
    TBassMusicLoad BASSMOD_MusicLoadProc = nullptr;
    TBassMusicPlay BASSMOD_MusicPlayProc = nullptr;
    TBassMusicFree BASSMOD_MusicFreeProc = nullptr;
    // The player's controls; each may be missing from a library, and is then
    // left out.
    TBassMusicPause BASSMOD_MusicPauseProc = nullptr;
    TBassMusicResume BASSMOD_MusicResumeProc = nullptr;
    TBassMusicSetPosition BASSMOD_MusicSetPositionProc = nullptr;
    TBassMusicGetPosition BASSMOD_MusicGetPositionProc = nullptr;
    TBassSetVolume BASSMOD_SetVolumeProc = nullptr;
    TBassGetVolume BASSMOD_GetVolumeProc = nullptr;
    TBassMusicGetLength BASSMOD_MusicGetLengthProc = nullptr;
    TBassMusicIsActive BASSMOD_MusicIsActiveProc = nullptr;
    TBassMusicSetLoop BASSMOD_MusicSetLoopProc = nullptr;

    // Looks up every entry point of lib, init for start-up only; false when
    // one of the five the music needs is missing.
    bool FindEntryPoints(void* lib, TBassInit& init);
    // Every entry point null again, after a library that failed.
    void ForgetEntryPoints();
};

// The built-in image (the resource BASSMODL) opened without a file on the
// disk; null when it cannot be.
void* OpenPlayerFromMemory();

// One pass of the module in milliseconds, measured by the built-in player
// opened from memory (no file is written, no sound made); -1 when the
// player or the module cannot be loaded. The checker takes it as a plain
// function, so the copy it opens the first time stays open for the next.
std::int32_t MeasureModule(const char* bytes, std::size_t size);
