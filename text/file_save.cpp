#include "text/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "text/file_io.h"

namespace {

// The directory part of a path as typed ("." when it has none).
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Mode for a new file: what the umask leaves of 0666.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// What the saved file takes over from the one it replaces.
struct TKept {
    mode_t Mode;
    bool HasOwner = false;
    uid_t Owner = 0;
    gid_t Group = 0;
};

// The mode of the file the name leads to; owner and group only of a file
// that is there under this very name, not one behind a symbolic link.
TKept KeptFrom(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return TKept{NewFileMode()};
    TKept kept{static_cast<mode_t>(st.st_mode & 07777)};
    struct stat own {};
    if (lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode)) {
        kept.HasOwner = true;
        kept.Owner = own.st_uid;
        kept.Group = own.st_gid;
    }
    return kept;
}

// Owner and group first, since a change of owner clears the set-id bits that
// the mode then puts back. Either may be refused to an ordinary user: the
// group alone is tried then, and a refusal is no failure of the save.
int Settle(int fd, const TKept& kept) {
    if (kept.HasOwner && fchown(fd, kept.Owner, kept.Group) != 0) {
        const int refused = fchown(fd, static_cast<uid_t>(-1), kept.Group);
        static_cast<void>(refused);
    }
    return fchmod(fd, kept.Mode) == 0 ? 0 : errno;
}

// All of data at offset 0 of fd, cut to its size and on disk; 0 or errno.
int WriteWhole(int fd, const std::string& data) {
    if (lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, data.data(), data.size())) return errno;
    if (ftruncate(fd, static_cast<off_t>(data.size())) != 0 || fsync(fd) != 0) return errno;
    return 0;
}

// The whole file behind fd from its start; false when it cannot be read.
bool ReadAll(int fd, std::string& out) {
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// An unnamed file in dir (O_TMPFILE), or -1 where the file system has none.
int UnnamedFileIn(const std::string& dir) { return open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

// A regular file with more links than this name: every link must see the
// new text, so the file itself is rewritten. The old text is copied first
// (into memory): it is put back when the rewrite fails half-way.
bool RewriteInPlace(const std::string& path, const std::string& data) {
    const TFd file(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (file.Fd < 0) return false;
    std::string old;
    if (!ReadAll(file.Fd, old)) return false;
    // Room for the new text first, where the file system can promise it:
    // a full disk then fails here, before anything is changed.
    if (fallocate(file.Fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 && errno == ENOSPC)
        return false;
    const int err = WriteWhole(file.Fd, data);
    if (err == 0) return true;
    const int putBack = WriteWhole(file.Fd, old);
    static_cast<void>(putBack);
    errno = err;
    return false;
}

// Links the unnamed file in at path: straight at the name when nothing is
// there, else under a hidden name renamed over the target. errno on failure.
int LinkInto(int fd, const std::string& path) {
    if (linkat(AT_FDCWD, FdPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
    std::string hidden = DirectoryOf(path) + "/." + BaseOf(path) + ".XXXXXX";
    // A free hidden name: made by mkstemp, then taken away for the link.
    const int probe = mkostemp(hidden.data(), O_CLOEXEC);
    if (probe < 0) return errno;
    close(probe);
    unlink(hidden.c_str());
    if (linkat(AT_FDCWD, FdPath(fd).c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
    if (rename(hidden.c_str(), path.c_str()) == 0) return 0;
    const int err = errno;
    unlink(hidden.c_str());
    return err;
}

// Through an unnamed file: a kill before the link leaves nothing at all.
// -1 when no unnamed file can be made there, so the caller falls back.
int SaveThroughUnnamed(const std::string& path, const std::string& data, const TKept& kept) {
    TFd file(UnnamedFileIn(DirectoryOf(path)));
    if (file.Fd < 0) return (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) ? -1 : errno;
    int err = Settle(file.Fd, kept);
    if (err == 0) err = WriteWhole(file.Fd, data);
    if (err == 0) err = LinkInto(file.Fd, path);
    // Without /proc the link cannot be made: the hidden temporary does it.
    if (err == ENOENT && access("/proc/self/fd", F_OK) != 0) return -1;
    const int closed = file.Close();
    return err != 0 ? err : closed;
}

// Through a hidden temporary beside the target, renamed over it.
int SaveThroughHidden(const std::string& path, const std::string& data, const TKept& kept) {
    std::string temp = DirectoryOf(path) + "/." + BaseOf(path) + ".XXXXXX";
    TFd file(mkostemp(temp.data(), O_CLOEXEC));
    if (file.Fd < 0) return errno;
    int err = Settle(file.Fd, kept);
    if (err == 0) err = WriteWhole(file.Fd, data);
    if (err == 0) err = file.Close();
    if (err == 0 && rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) unlink(temp.c_str());
    return err;
}

}  // namespace

bool SaveFile(const std::string& path, const std::string& data) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) return RewriteInPlace(path, data);
    const TKept kept = KeptFrom(path);
    int err = SaveThroughUnnamed(path, data, kept);
    if (err < 0) err = SaveThroughHidden(path, data, kept);
    errno = err;
    return err == 0;
}
