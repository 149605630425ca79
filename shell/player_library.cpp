#include "shell/player_library.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "engine/resource_store.h"
#include "player/bassmod.h"

void* LoadedPlayer = nullptr;

void* OpenPlayerFromMemory() {
    const TResource* image = FindResource(BuiltinResources, "bassmodl");
    if (image == nullptr) return nullptr;
    const int fd = memfd_create("bassmod.so", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* lib = nullptr;
    if (WriteResourceTo(fd, *image)) lib = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_LAZY);
    close(fd);
    return lib;
}

std::int32_t MeasureModule(const char* bytes, std::size_t size) {
    // Opened once for every module a check measures; it stays open.
    static void* lib = LoadedPlayer != nullptr ? LoadedPlayer : OpenPlayerFromMemory();
    TBassMusicGetLength length = nullptr;
    if (lib == nullptr || size > 0x7FFFFFFF || !Find(lib, "BASSMOD_MusicGetLength", length)) return -1;
    return length(1, bytes, 0, static_cast<std::int32_t>(size));
}

