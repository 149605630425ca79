#include "text/file_save.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// A template for a hidden name beside path: ".NAME.XXXXXX", the name cut so
// that the whole stays within the longest name a directory takes.
std::string HiddenTemplate(const std::string& path) {
    constexpr std::size_t around = std::char_traits<char>::length("..XXXXXX");
    const std::string base = BaseOf(path);
    return DirectoryOf(path) + "/." + base.substr(0, std::min(base.size(), NAME_MAX - around)) + ".XXXXXX";
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The hidden temporary that has a name right now, for the clean-up of a
// signal: set before the name is made, cleared once it is gone.
char PendingName[PATH_MAX + 1] = {};
volatile sig_atomic_t HavePending = 0;

void NotePending(const std::string& name) {
    HavePending = 0;
    if (name.size() > PATH_MAX) return;
    std::memcpy(PendingName, name.c_str(), name.size() + 1);
    HavePending = 1;
}

void ClearPending() { HavePending = 0; }

// A hidden file made from the template, known to the clean-up from the
// moment it exists: signals wait meanwhile. -1 with errno on failure.
int MakeHidden(std::string& temp) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    const int err = errno;
    if (fd >= 0) NotePending(temp);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = err;
    return fd;
}

// Mode for a new file: what the umask leaves of 0666.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Symbolic links in the last part of path followed as open would follow
// them: the name the text goes to. A link to nothing leads to the file the
// save then makes. False with errno on a loop or a link that cannot be read.
bool FollowLinks(std::string& path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) return false;
        const std::string to(target, static_cast<std::size_t>(n));
        path = to.front() == '/' ? to : DirectoryOf(path) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

// What the save meets: the name after its links, and the file there.
struct TFound {
    TSaveCheck Check;
    int Error = 0;
    std::string Path;
    struct stat St {};
};

const char* RefusalOf(mode_t mode) {
    if (S_ISDIR(mode)) return "It is a directory, not a file.";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a file.";
    if (S_ISFIFO(mode)) return "It is a pipe (FIFO), not a file.";
    if (S_ISSOCK(mode)) return "It is a socket, not a file.";
    return nullptr;
}

TFound Inspect(const std::string& path) {
    TFound found;
    found.Path = path;
    if (!FollowLinks(found.Path) || (lstat(found.Path.c_str(), &found.St) != 0 && errno != ENOENT)) {
        found.Error = errno;
        found.Check = {TSaveTarget::Refused, std::strerror(errno)};
        return found;
    }
    if (found.St.st_mode == 0) return found;
    if (const char* why = RefusalOf(found.St.st_mode)) {
        found.Check = {TSaveTarget::Refused, why};
        return found;
    }
    // Root may write anything: a file without any write bit is read-only
    // by its owner's choice, and that is what the reader is asked about.
    const bool readOnly = (found.St.st_mode & 0222) == 0 || access(found.Path.c_str(), W_OK) != 0;
    found.Check.Target = readOnly ? TSaveTarget::ReadOnly : TSaveTarget::File;
    return found;
}

// What the saved file takes over from the one it replaces.
struct TKept {
    mode_t Mode;
    bool HasOwner = false;
    uid_t Owner = 0;
    gid_t Group = 0;
};

TKept KeptFrom(const TFound& found) {
    if (found.Check.Target == TSaveTarget::Free) return TKept{NewFileMode()};
    return TKept{static_cast<mode_t>(found.St.st_mode & 07777), true, found.St.st_uid, found.St.st_gid};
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

bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// A file of no name in path's directory, on the same file system: unnamed
// where it can be, else made under a hidden name that goes at once.
int NamelessFileBeside(const std::string& path) {
    const int fd = UnnamedFileIn(DirectoryOf(path));
    if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
    std::string temp = HiddenTemplate(path);
    const int made = MakeHidden(temp);
    if (made >= 0) unlink(temp.c_str());
    ClearPending();
    return made;
}

// A file with more links than this name: every link must see the new text,
// so the file itself is rewritten. The whole text goes to a nameless file
// first, synced: where the disk or a file-size limit cannot take it, the
// save stops there with the file untouched. The old text is kept (in
// memory) and put back should the copy still fail half-way.
int CopyIntoLinked(const std::string& path, const std::string& data) {
    const TFd file(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (file.Fd < 0) return errno;
    std::string old;
    if (!ReadAll(file.Fd, old)) return errno;
    {
        TFd trial(NamelessFileBeside(path));
        if (trial.Fd < 0) return errno;
        if (const int err = WriteWhole(trial.Fd, data); err != 0) return err;
    }
    // Room for the new text, where the file system can promise it, now that
    // the trial copy gave its own back.
    if (fallocate(file.Fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 && errno == ENOSPC)
        return ENOSPC;
    const int err = WriteWhole(file.Fd, data);
    if (err == 0) return 0;
    const int putBack = WriteWhole(file.Fd, old);
    static_cast<void>(putBack);
    return err;
}

// Links the unnamed file in at path: straight at the name when nothing is
// there, else under a hidden name renamed over the target. errno on failure.
int LinkInto(int fd, const std::string& path) {
    if (linkat(AT_FDCWD, FdPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
    std::string hidden = HiddenTemplate(path);
    // A free hidden name: made by mkstemp, then taken away for the link.
    const int probe = MakeHidden(hidden);
    if (probe < 0) return errno;
    close(probe);
    unlink(hidden.c_str());
    int err = 0;
    if (linkat(AT_FDCWD, FdPath(fd).c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0)
        err = errno;
    else if (rename(hidden.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0) unlink(hidden.c_str());
    ClearPending();
    return err;
}

// Through an unnamed file: a kill before the link leaves nothing at all.
// -1 when no unnamed file can be made there, so the caller falls back.
int SaveThroughUnnamed(const std::string& path, const std::string& data, const TKept& kept) {
    TFd file(UnnamedFileIn(DirectoryOf(path)));
    if (file.Fd < 0) return NoUnnamedFiles(errno) ? -1 : errno;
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
    std::string temp = HiddenTemplate(path);
    TFd file(MakeHidden(temp));
    if (file.Fd < 0) return errno;
    int err = Settle(file.Fd, kept);
    if (err == 0) err = WriteWhole(file.Fd, data);
    if (err == 0) err = file.Close();
    if (err == 0 && rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) unlink(temp.c_str());
    ClearPending();
    return err;
}

int Replace(const TFound& found, const std::string& data) {
    const TKept kept = KeptFrom(found);
    const int err = SaveThroughUnnamed(found.Path, data, kept);
    return err < 0 ? SaveThroughHidden(found.Path, data, kept) : err;
}

}  // namespace

TSaveCheck CheckSave(const std::string& path) { return Inspect(path).Check; }

TSaveResult SaveFile(const std::string& path, const std::string& data, bool overReadOnly) {
    const TFound found = Inspect(path);
    if (found.Check.Target == TSaveTarget::Refused) return {false, found.Check.Why, found.Error};
    if (found.Check.Target == TSaveTarget::ReadOnly && !overReadOnly) return {false, "It is read-only.", 0};
    const bool linked = found.Check.Target != TSaveTarget::Free && found.St.st_nlink > 1;
    const int err = linked ? CopyIntoLinked(found.Path, data) : Replace(found, data);
    if (err == 0) return {true, {}, 0};
    return {false, std::strerror(err), err};
}

void DropSaveTemporary() {
    if (HavePending == 0) return;
    unlink(PendingName);
    HavePending = 0;
}
