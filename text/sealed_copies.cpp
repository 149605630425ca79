/*
 * Maps each path to a memory file holding its bytes: Keep fills and seals it, and both read
 * methods look it up, turning to the file itself on a miss.
 */
#include "text/sealed_copies.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr int AllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

void TSealedCopies::Keep(const std::string& path, const void* data, std::size_t size) {
    // Dropped first, so a failure below leaves no stale copy and emplace, which never overwrites,
    // finds the key free.
    Drop(path);
    TFd copy(memfd_create("vesk-copy", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (copy.Fd < 0) return;
    // Sealing follows the write because F_SEAL_WRITE refuses later ones.
    if (!WriteAll(copy.Fd, data, size) || fcntl(copy.Fd, F_ADD_SEALS, AllSeals) != 0) return;
    Copies.emplace(path, std::move(copy));
}

void TSealedCopies::Drop(const std::string& path) { Copies.erase(path); }

// A fresh open of the copy has an offset of its own; without /proc a
// duplicate set back to the start does.
TFd TSealedCopies::OpenForReading(const std::string& path) const {
    const auto it = Copies.find(path);
    if (it == Copies.end()) return TFd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = open(FdPath(it->second.Fd).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return TFd(fd);
    const int dup = fcntl(it->second.Fd, F_DUPFD_CLOEXEC, 0);
    // The duplicate shares its offset with the kept descriptor, which Keep left at the end of the
    // data.
    if (dup >= 0) lseek(dup, 0, SEEK_SET);
    return TFd(dup);
}

std::string TSealedCopies::ReadingPath(const std::string& path) const {
    const auto it = Copies.find(path);
    // The name holds only until Drop or another Keep for path closes the descriptor.
    return it == Copies.end() ? path : FdPath(it->second.Fd);
}
