// Saving over every kind of file the reader may name: what the target holds
// and is afterwards, what else is left in its directory, what is refused,
// and a save killed part-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "text/file_save.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The new text is 23 bytes and the old 47, so a rewrite in place that did not cut the file would
// leave 24 old bytes at the end and fail the comparison.
const std::string NewText = "first line\nsecond line\n";
const std::string OldText = "the old text, which is longer than the new one\n";

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// catches a missing file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// lstat describes a symlink itself rather than what it points to, so a link still in place fails
// the regular-file check after the save.
struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

class SaveFileTest : public ::testing::Test {
protected:
    const test_support::TTempDir Tmp{"vesk-save"};
    // Initialised from Tmp, which must therefore stay declared before it.
    const fs::path Dir = Tmp.Path;

    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir)) names.insert(e.path().filename().string());
        return names;
    }
};

// What is at the target's name before the save.
enum class TBefore { Nothing, OneLink, TwoLinks, OtherUsersFile, Symlink, ReadOnly };

struct TCase {
    const char* Name;
    TBefore Before;
    mode_t Mode;    // of the file there before
    bool SameFile;  // the saved text is in the very file that was there
};

// gtest finds this by argument lookup and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class SaveOver : public SaveFileTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(SaveOver, TargetHoldsTheTextAndKeepsWhatEditorsKeep) {
    const TCase& c = GetParam();
    if (c.Before == TBefore::OtherUsersFile && geteuid() != 0) {
        GTEST_SKIP() << "another user's file needs root";
    }
    const fs::path target = Dir / "out.txt";
    std::set<std::string> names = {"out.txt"};
    switch (c.Before) {
    case TBefore::Nothing: break;
    case TBefore::OneLink:
    case TBefore::ReadOnly:
    case TBefore::OtherUsersFile: WriteFile(target, OldText); break;
    case TBefore::TwoLinks:
        WriteFile(target, OldText);
        fs::create_hard_link(target, Dir / "other-name.txt");
        names.insert("other-name.txt");
        break;
    case TBefore::Symlink:
        WriteFile(Dir / "elsewhere.txt", OldText);
        chmod((Dir / "elsewhere.txt").c_str(), c.Mode);
        fs::create_symlink("elsewhere.txt", target);
        names.insert("elsewhere.txt");
        break;
    }
    if (c.Before == TBefore::OtherUsersFile) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    }
    if (c.Before != TBefore::Nothing && c.Before != TBefore::Symlink) {
        ASSERT_EQ(chmod(target.c_str(), c.Mode), 0);
    }
    // Where the text lands: the file a link leads to.
    const fs::path file = c.Before == TBefore::Symlink ? Dir / "elsewhere.txt" : target;
    const ino_t inodeBefore = c.Before == TBefore::Nothing ? 0 : StatOf(file).st_ino;

    if (c.Before == TBefore::ReadOnly) {
        EXPECT_EQ(CheckSave(target.string()).Target, TSaveTarget::ReadOnly);
        const TSaveResult refused = SaveFile(target.string(), NewText);
        EXPECT_FALSE(refused.Saved) << "a read-only file is replaced only when the reader agreed";
        EXPECT_EQ(ReadFile(target), OldText);
    }
    const TSaveResult result = SaveFile(target.string(), NewText, c.Before == TBefore::ReadOnly);
    ASSERT_TRUE(result.Saved) << result.Why;

    EXPECT_EQ(ReadFile(file), NewText);
    EXPECT_EQ(Entries(), names) << "nothing but the target is left beside it";
    const struct stat after = StatOf(file);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_ino == inodeBefore, c.SameFile);
    EXPECT_EQ(after.st_mode & 07777, c.Mode);
    switch (c.Before) {
    case TBefore::TwoLinks:
        EXPECT_EQ(ReadFile(Dir / "other-name.txt"), NewText) << "every link sees the new text";
        EXPECT_EQ(after.st_nlink, 2u);
        break;
    case TBefore::OtherUsersFile:
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);
        break;
    case TBefore::Symlink:
        EXPECT_TRUE(fs::is_symlink(target)) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(target), "elsewhere.txt");
        break;
    default: EXPECT_EQ(after.st_uid, geteuid()); break;
    }
}

// umask reports the old mask only while setting a new one, so it is set to 0 and put back at once.
// With a mask of 022 the result is 0644.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveOver,
                         ::testing::Values(TCase{"Nothing", TBefore::Nothing, NewFileMode(), false},
                                           TCase{"OneLink", TBefore::OneLink, 0640, false},
                                           TCase{"TwoLinks", TBefore::TwoLinks, 0604, true},
                                           TCase{"OtherUsersFile", TBefore::OtherUsersFile, 0664, false},
                                           TCase{"Symlink", TBefore::Symlink, 0600, false},
                                           TCase{"ReadOnly", TBefore::ReadOnly, 0444, false}),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// A save into a linked file that fails (the file-size limit stops it, its
// signal ignored) leaves the old text in both links.
TEST_F(SaveFileTest, FailedSaveIntoALinkedFileLeavesTheOldText) {
    const fs::path target = Dir / "out.txt";
    WriteFile(target, OldText);
    fs::create_hard_link(target, Dir / "other-name.txt");
    const std::string big(4096, 'n');
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const TSaveResult result = SaveFile(target.string(), big);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.Error, EFBIG);
    EXPECT_EQ(ReadFile(target), OldText);
    EXPECT_EQ(ReadFile(Dir / "other-name.txt"), OldText);
    EXPECT_EQ(Entries(), (std::set<std::string>{"out.txt", "other-name.txt"}));
}

// The save probe in a process of its own, saving size bytes to target
// (under a file-size limit when limit is not empty); killed with SIGKILL
// killAfterMs after it says it is saving, when that is not negative. The
// wait status.
int RunSaveProbe(const std::string& target, std::size_t size, const std::string& limit, int killAfterMs) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string bytes = std::to_string(size);
    std::vector<char*> argv = {const_cast<char*>(SAVE_PROBE), const_cast<char*>(target.c_str()),
                               const_cast<char*>(bytes.c_str())};
    if (!limit.empty()) argv.push_back(const_cast<char*>(limit.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, SAVE_PROBE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    char said[7] = {};
    const bool saving = read(out[0], said, 7) == 7 && std::string(said, 7) == "saving\n";
    if (saving && killAfterMs >= 0) {
        usleep(static_cast<useconds_t>(killAfterMs) * 1000);
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    return saving ? status : -1;
}

// What the links of a linked file hold after a save that was ended from
// outside: the old text or the new one whole, the same in both, and
// nothing beside them.
struct TLinkedKill {
    const char* Name;
    std::size_t Size;
    const char* Limit;  // file-size limit, "" for none
    int KillAfterMs;    // SIGKILL this long after "saving", -1 for none
    int Signal;         // what ends the probe
};

void PrintTo(const TLinkedKill& c, std::ostream* os) { *os << c.Name; }

class LinkedFileCutOff : public SaveFileTest, public ::testing::WithParamInterface<TLinkedKill> {};

TEST_P(LinkedFileCutOff, EveryLinkHoldsAWholeText) {
    const TLinkedKill& c = GetParam();
    const fs::path target = Dir / "out.txt";
    WriteFile(target, OldText);
    fs::create_hard_link(target, Dir / "other-name.txt");

    const int status = RunSaveProbe(target.string(), c.Size, c.Limit, c.KillAfterMs);

    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was over before it was cut off; nothing was tested";
    EXPECT_EQ(WTERMSIG(status), c.Signal);
    const std::string held = ReadFile(target);
    EXPECT_TRUE(held == OldText || held == std::string(c.Size, 'x')) << held.size() << " bytes";
    EXPECT_EQ(ReadFile(Dir / "other-name.txt"), held);
    EXPECT_EQ(Entries(), (std::set<std::string>{"out.txt", "other-name.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Ends, LinkedFileCutOff,
                         ::testing::Values(TLinkedKill{"FileSizeLimit", 4096, "1024", -1, SIGXFSZ},
                                           TLinkedKill{"KillNine", 64u << 20, "", 5, SIGKILL}),
                         [](const ::testing::TestParamInfo<TLinkedKill>& info) { return std::string(info.param.Name); });

// kill -9 while the text is being written: no temporary is left beside the
// target, since it has no name until it is whole.
TEST_F(SaveFileTest, KilledPartWayLeavesNothingBeside) {
    const int status = RunSaveProbe((Dir / "big.txt").string(), 64u << 20, "", 5);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the save was over before the kill; nothing was tested";
    EXPECT_TRUE(Entries().empty());
}

// A signal that comes between the hidden temporary's link and its rename
// (sent by strace in place of the rename itself) ends the process through the
// guard, whose clean-up takes the temporary away: the target keeps its old
// text and nothing is left beside it.
TEST_F(SaveFileTest, ASignalAtTheRenameLeavesNoTemporary) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here";
    const fs::path target = Dir / "out.txt";
    WriteFile(target, OldText);
    const std::string command = "/usr/bin/strace -qq -o /dev/null -e trace=rename,renameat,renameat2 "
                                "-e inject=rename,renameat,renameat2:error=EINTR:signal=SIGTERM " +
                                std::string(SAVE_PROBE) + " " + target.string() + " 4096 guarded >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << "the probe was not ended by the signal";
    EXPECT_EQ(ReadFile(target), OldText);
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
}

// What is not a file to save into is refused and left as it was.
enum class TNode { Fifo, Socket, Directory, Device, LinkToFifo };

struct TRefusal {
    const char* Name;
    TNode Node;
    const char* Why;
};

void PrintTo(const TRefusal& c, std::ostream* os) { *os << c.Name; }

class SaveRefused : public SaveFileTest, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(SaveRefused, TheNodeStaysAsItWas) {
    const TRefusal& c = GetParam();
    const fs::path node = Dir / "node";
    fs::path target = node;
    switch (c.Node) {
    case TNode::Fifo: ASSERT_EQ(mkfifo(node.c_str(), 0666), 0); break;
    case TNode::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, node.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
        break;
    }
    case TNode::Directory: fs::create_directory(node); break;
    case TNode::Device:
        // A copy of /dev/null, as a reader could name the real one.
        if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "making a device needs root";
        break;
    case TNode::LinkToFifo:
        ASSERT_EQ(mkfifo(node.c_str(), 0666), 0);
        target = Dir / "link";
        fs::create_symlink("node", target);
        break;
    }
    const std::set<std::string> before = Entries();
    const struct stat was = StatOf(node);

    EXPECT_EQ(CheckSave(target.string()).Target, TSaveTarget::Refused);
    const TSaveResult result = SaveFile(target.string(), NewText, true);

    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.Why, c.Why);
    EXPECT_EQ(Entries(), before);
    const struct stat is = StatOf(node);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_mode, was.st_mode);
    EXPECT_EQ(is.st_rdev, was.st_rdev);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, SaveRefused,
    ::testing::Values(TRefusal{"Fifo", TNode::Fifo, "It is a pipe (FIFO), not a file."},
                      TRefusal{"Socket", TNode::Socket, "It is a socket, not a file."},
                      TRefusal{"Directory", TNode::Directory, "It is a directory, not a file."},
                      TRefusal{"DeviceCopy", TNode::Device, "It is a device, not a file."},
                      TRefusal{"LinkToFifo", TNode::LinkToFifo, "It is a pipe (FIFO), not a file."}),
    [](const ::testing::TestParamInfo<TRefusal>& info) { return std::string(info.param.Name); });

// "." names the current directory: refused by what it is, not by what the
// rename would say.
TEST_F(SaveFileTest, TheCurrentDirectoryIsRefused) {
    const TSaveResult result = SaveFile(".", NewText);
    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.Why, "It is a directory, not a file.");
}

// A name as long as a directory takes: its hidden temporary must fit too.
TEST_F(SaveFileTest, ANameOfTheLongestLengthIsSavedOver) {
    for (const std::size_t length : {249u, 255u}) {
        const std::string name(length, 'n');
        WriteFile(Dir / name, OldText);
        const TSaveResult result = SaveFile((Dir / name).string(), NewText);
        EXPECT_TRUE(result.Saved) << length << ": " << result.Why;
        EXPECT_EQ(ReadFile(Dir / name), NewText);
        EXPECT_EQ(Entries(), std::set<std::string>{name});
        fs::remove(Dir / name);
    }
}

}  // namespace
