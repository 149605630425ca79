#include "shell/work_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/fatal_error.h"
#include "text/file_io.h"
#include "term/term_guard.h"

namespace {

// Longest directory path kept, so that directory + file name stays within a
// 255-character text.
constexpr std::size_t MaxDirLength = 200;

// Kept as a C string from creation on: the removal may run in a signal
// handler and must not build anything.
char DirPath[MaxDirLength + 1] = {};

constexpr char DirPrefix[] = "vesk.";
constexpr char LockName[] = "lock";

std::string TemplateBase() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
    if (base.back() != '/') base += '/';
    if (base.size() + std::strlen("vesk.XXXXXX") > MaxDirLength) base = "/tmp/";
    return base;
}

// One pass over the directory; true when it removed anything.
bool UnlinkEntries(int dir) {
    alignas(dirent64) char buf[4096];
    bool removed = false;
    lseek(dir, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = getdents64(dir, buf, sizeof buf);
        if (n <= 0) return removed;
        for (ssize_t off = 0; off < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buf + off);
            off += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (unlinkat(dir, e->d_name, 0) == 0) removed = true;
        }
    }
}

void RemoveDirAt(int parent, const char* name) {
    const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        // Entries removed while a listing runs may hide others: go over it again.
        for (int pass = 0; pass < 4 && UnlinkEntries(dir); ++pass) {}
        close(dir);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

bool LooksLikeWorkDirName(const char* name) {
    return std::strncmp(name, DirPrefix, sizeof DirPrefix - 1) == 0 && std::strlen(name) == sizeof DirPrefix - 1 + 6;
}

// Whether fd is a lock file of the program's own: a plain file of this
// user holding the lock text and nothing else.
bool IsOwnLock(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    constexpr std::size_t length = sizeof WorkDirLockText - 1;
    char text[length + 1];
    return pread(fd, text, sizeof text, 0) == static_cast<ssize_t>(length) &&
           std::memcmp(text, WorkDirLockText, length) == 0;
}

// True when the directory is one of the program's, marked by its lock,
// and its process is gone: the lock can be had. A directory without the
// mark is someone's own and stays, even one a run left when it was killed
// before its lock was made. A lock taken here is held until the directory
// is gone, so two starts never remove the same one twice.
bool IsStale(int parent, const char* name, TFd& lock) {
    const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    lock.Fd = openat(dir, LockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    close(dir);
    return lock.Fd >= 0 && IsOwnLock(lock.Fd) && flock(lock.Fd, LOCK_EX | LOCK_NB) == 0;
}

// Removes the private directories under base that this user's earlier runs
// left when they were killed; those of running processes stay.
void RemoveStaleWorkDirs(const std::string& base) {
    DIR* listing = opendir(base.c_str());
    if (listing == nullptr) return;
    const int parent = dirfd(listing);
    while (const dirent* e = readdir(listing)) {
        if (!LooksLikeWorkDirName(e->d_name)) continue;
        struct stat st {};
        if (fstatat(parent, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        TFd lock(-1);
        if (IsStale(parent, e->d_name, lock)) RemoveDirAt(parent, e->d_name);
    }
    closedir(listing);
}

// The lock file appears already locked: made unnamed, locked, then linked
// in, so a start sweeping at the same moment never finds it free. Where the
// file system has no unnamed files it is made by name and locked at once.
int TakeLock(const std::string& dir) {
    constexpr std::size_t length = sizeof WorkDirLockText - 1;
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string lockPath = dir + "/" + LockName;
        if (flock(fd, LOCK_EX) == 0 && WriteAll(fd, WorkDirLockText, length) &&
            linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD, lockPath.c_str(),
                   AT_SYMLINK_FOLLOW) == 0)
            return fd;
        close(fd);
    }
    // Without the text (a full disk) the lock still holds; the directory is
    // then only left to the exit-time clean-up.
    fd = open((dir + "/" + LockName).c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX) == 0) static_cast<void>(WriteAll(fd, WorkDirLockText, length));
    return fd;
}

}  // namespace

void CreateWorkDir() {
    if (DirPath[0] != '\0') return;
    RemoveStaleWorkDirs(TemplateBase());
    std::string path = TemplateBase() + DirPrefix + "XXXXXX";
    // Signals wait until the directory is known to the clean-up, so that one
    // arriving just after mkdtemp cannot leave the directory behind.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    const bool made = mkdtemp(path.data()) != nullptr;
    if (made) {
        std::memcpy(DirPath, path.c_str(), path.size() + 1);
        TermGuardAddCleanup(RemoveWorkDir);
        // The lock's descriptor stays open, and the lock held, until the
        // process ends: the kernel lets go of it however the process ends,
        // kill -9 included, which is how a later start tells a dead run's
        // directory from a live one.
        static_cast<void>(TakeLock(path));
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!made) FatalError(TText("cannot create a working directory in ") + TText(TemplateBase()));
}

TText TempDir() { return DirPath[0] == '\0' ? TText() : TText(std::string(DirPath) + "/"); }

void DeleteWorkFile(TSealedCopies& copies, const TText& path) {
    copies.Drop(path.Str());
    unlink(path.Str().c_str());
}

void RemoveWorkDir() {
    if (DirPath[0] == '\0') return;
    RemoveDirAt(AT_FDCWD, DirPath);
}
