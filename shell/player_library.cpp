/*
 * Finds the player library's functions by name, opens the built-in image from memory and measures
 * modules. TPlayerLibrary measures with the library whose entry points it holds, TModuleMeasurer
 * with a copy it opens and closes itself; both go through MeasureWith.
 */
#include "shell/player_library.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "engine/resource_store.h"

bool TPlayerLibrary::FindEntryPoints(void* lib, TBassInit& init) {
    Find(lib, "BASSMOD_MusicPause", BASSMOD_MusicPauseProc);
    Find(lib, "BASSMOD_MusicResume", BASSMOD_MusicResumeProc);
    Find(lib, "BASSMOD_MusicSetPosition", BASSMOD_MusicSetPositionProc);
    Find(lib, "BASSMOD_MusicGetPosition", BASSMOD_MusicGetPositionProc);
    Find(lib, "BASSMOD_SetVolume", BASSMOD_SetVolumeProc);
    Find(lib, "BASSMOD_GetVolume", BASSMOD_GetVolumeProc);
    Find(lib, "BASSMOD_MusicGetLength", BASSMOD_MusicGetLengthProc);
    Find(lib, "BASSMOD_MusicIsActive", BASSMOD_MusicIsActiveProc);
    Find(lib, "BASSMOD_MusicSetLoop", BASSMOD_MusicSetLoopProc);
    // These five decide the result, while a control missing above just stays null. The first one
    // missing ends the chain, so the pointers after it are not looked up.
    return Find(lib, "BASSMOD_Init", init) && Find(lib, "BASSMOD_Free", BASSMOD_FreeProc) &&
           Find(lib, "BASSMOD_MusicLoad", BASSMOD_MusicLoadProc) &&
           Find(lib, "BASSMOD_MusicPlay", BASSMOD_MusicPlayProc) &&
           Find(lib, "BASSMOD_MusicFree", BASSMOD_MusicFreeProc);
}

// Handle becomes null too, and nothing is closed here.
void TPlayerLibrary::ForgetEntryPoints() { *this = TPlayerLibrary{}; }

namespace {

std::int32_t MeasureWith(TBassMusicGetLength length, const char* bytes, std::size_t size) {
    // The library takes the size as a signed 32-bit number, so a larger module counts as not
    // measurable.
    if (length == nullptr || size > 0x7FFFFFFF) return -1;
    return length(1, bytes, 0, static_cast<std::int32_t>(size));
}

}  // namespace

std::int32_t TPlayerLibrary::Measure(const char* bytes, std::size_t size) const {
    return MeasureWith(BASSMOD_MusicGetLengthProc, bytes, size);
}

void* OpenPlayerFromMemory() {
    const TResource* image = FindResource(BuiltinResources, "bassmodl");
    if (image == nullptr) return nullptr;
    const int fd = memfd_create("bassmod.so", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* lib = nullptr;
    // dlopen wants a path, and the descriptor's entry under /proc gives the memory file one.
    if (WriteResourceTo(fd, *image)) lib = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_LAZY);
    // A loaded library keeps its own mapping, so the descriptor can go whether or not dlopen
    // succeeded.
    close(fd);
    return lib;
}

TModuleMeasurer::TModuleMeasurer() : Lib(OpenPlayerFromMemory()) {
    // Without a library or this function Length stays null, and Measure answers -1.
    if (Lib != nullptr) Find(Lib, "BASSMOD_MusicGetLength", Length);
}

TModuleMeasurer::~TModuleMeasurer() {
    if (Lib != nullptr) dlclose(Lib);
}

std::int32_t TModuleMeasurer::Measure(const char* bytes, std::size_t size) const {
    return MeasureWith(Length, bytes, size);
}

TModuleMeasure TModuleMeasurer::Bound() const {
    // The function holds a pointer to this measurer and must not be called after it is gone.
    return [this](const char* bytes, std::size_t size) { return Measure(bytes, size); };
}
