#include "app/work_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/fatal_error.h"
#include "term/term_guard.h"

namespace {

// Longest directory path kept, so that directory + file name stays within a
// 255-character text.
constexpr std::size_t MaxDirLength = 200;

// Kept as a C string from creation on: the removal may run in a signal
// handler and must not build anything.
char DirPath[MaxDirLength + 1] = {};
TText DirText;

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

}  // namespace

void CreateWorkDir() {
    if (DirPath[0] != '\0') return;
    std::string path = TemplateBase() + "vesk.XXXXXX";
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
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!made) FatalError(TText("cannot create a working directory in ") + TText(TemplateBase()));
    DirText = TText(path + "/");
}

TText TempDir() { return DirText; }

void DeleteWorkFile(const TText& path) { unlink(path.Str().c_str()); }

void RemoveWorkDir() {
    if (DirPath[0] == '\0') return;
    const int dir = open(DirPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        // Entries removed while a listing runs may hide others: go over it again.
        for (int pass = 0; pass < 4 && UnlinkEntries(dir); ++pass) {}
        close(dir);
    }
    rmdir(DirPath);
}
