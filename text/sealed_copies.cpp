#include "text/sealed_copies.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>

#include "text/file_io.h"

namespace {

// Path as written -> descriptor of its sealed copy. One thread only. It is
// process-wide, as the files it stands for are: a reader at any layer (the
// art display, the viewer's lines, the player) opens a written file by its
// path and gets the copy.
std::map<std::string, int>& Copies() {
    static std::map<std::string, int> copies;
    return copies;
}

constexpr int AllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

void KeepSealedCopy(const std::string& path, const void* data, std::size_t size) {
    DropSealedCopy(path);
    const int fd = memfd_create("vesk-copy", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return;
    if (!WriteAll(fd, data, size) || fcntl(fd, F_ADD_SEALS, AllSeals) != 0) {
        close(fd);
        return;
    }
    Copies()[path] = fd;
}

void DropSealedCopy(const std::string& path) {
    const auto it = Copies().find(path);
    if (it == Copies().end()) return;
    close(it->second);
    Copies().erase(it);
}

// A fresh open of the copy has an offset of its own; without /proc a
// duplicate set back to the start does.
int OpenForReading(const std::string& path) {
    const auto it = Copies().find(path);
    if (it == Copies().end()) return open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int fd = open(FdPath(it->second).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int dup = fcntl(it->second, F_DUPFD_CLOEXEC, 0);
    if (dup >= 0) lseek(dup, 0, SEEK_SET);
    return dup;
}

std::string ReadingPath(const std::string& path) {
    const auto it = Copies().find(path);
    return it == Copies().end() ? path : FdPath(it->second);
}
