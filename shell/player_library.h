// The module player's library as the shell opens it: the one running the
// music, the image built into the program opened from memory, and modules
// measured with it.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

#include "engine/issue_check.h"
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

    // One pass of the module in milliseconds by this library; -1 when it
    // cannot tell or the module cannot be loaded.
    std::int32_t Measure(const char* bytes, std::size_t size) const;
};

// The built-in image (the resource BASSMODL) opened without a file on the
// disk; null when it cannot be.
void* OpenPlayerFromMemory();

// Modules measured by a copy of the built-in player opened from memory for
// the purpose (no file is written, no sound made) and closed again when the
// measurer goes.
class TModuleMeasurer {
public:
    TModuleMeasurer();
    ~TModuleMeasurer();
    TModuleMeasurer(const TModuleMeasurer&) = delete;
    TModuleMeasurer& operator=(const TModuleMeasurer&) = delete;

    // One pass of the module in milliseconds; -1 when the player or the
    // module cannot be loaded.
    std::int32_t Measure(const char* bytes, std::size_t size) const;

    // The measure as the issue checker takes it, bound to this measurer.
    TModuleMeasure Bound() const;

private:
    void* Lib;
    TBassMusicGetLength Length = nullptr;
};
