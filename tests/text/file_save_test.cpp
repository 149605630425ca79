// Saving over every kind of file the reader may name: what the target holds
// and is afterwards, what else is left in its directory, and a save killed
// part-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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
enum class TBefore { Nothing, OneLink, TwoLinks, OtherUsersFile, Symlink };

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
    case TBefore::OtherUsersFile: WriteFile(target, OldText); break;
    case TBefore::TwoLinks:
        WriteFile(target, OldText);
        fs::create_hard_link(target, Dir / "other-name.txt");
        names.insert("other-name.txt");
        break;
    case TBefore::Symlink:
        WriteFile(Dir / "elsewhere.txt", OldText);
        // chmod follows links, so the mode is set here on the linked-to file. The file that
        // replaces the link is expected to have it too, 0600.
        chmod((Dir / "elsewhere.txt").c_str(), c.Mode);
        fs::create_symlink("elsewhere.txt", target);
        names.insert("elsewhere.txt");
        break;
    }
    if (c.Before == TBefore::OtherUsersFile) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    }
    if (c.Before != TBefore::Nothing && c.Before != TBefore::Symlink) {
        // Set explicitly because the umask narrows the mode at creation: with 022 the file would
        // start as 0644, not 0664.
        ASSERT_EQ(chmod(target.c_str(), c.Mode), 0);
    }
    // For a symlink this is the link's own inode. With nothing there, 0 stands for no file, so the
    // later comparison is false, as SameFile says.
    const ino_t inodeBefore = c.Before == TBefore::Nothing ? 0 : StatOf(target).st_ino;

    ASSERT_TRUE(SaveFile(target.string(), NewText)) << std::strerror(errno);

    EXPECT_EQ(ReadFile(target), NewText);
    EXPECT_EQ(Entries(), names) << "nothing but the target is left beside it";
    const struct stat after = StatOf(target);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_ino == inodeBefore, c.SameFile);
    // The mask drops the file type bits, so 0100640 compares as 0640.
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
        EXPECT_EQ(ReadFile(Dir / "elsewhere.txt"), OldText) << "the link is replaced, not followed";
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
                                           TCase{"Symlink", TBefore::Symlink, 0600, false}),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// A rewrite in place that fails half-way (the file-size limit stops it)
// puts the old text back, so both links still hold it.
TEST_F(SaveFileTest, FailedRewriteOfALinkedFileLeavesTheOldText) {
    const fs::path target = Dir / "out.txt";
    WriteFile(target, OldText);
    fs::create_hard_link(target, Dir / "other-name.txt");
    const std::string big(4096, 'n');
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ would end the process by default; ignored, a write past the limit fails with EFBIG.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit lies between the two texts: the 4096 new bytes cannot fit, while the 47 old ones
    // can still be written back. Only the soft limit is lowered, so raising it again needs no
    // privilege.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = SaveFile(target.string(), big);
    // Kept at once, since the calls that restore the limit and the handler may change errno.
    const int err = errno;
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(ReadFile(target), OldText);
    EXPECT_EQ(ReadFile(Dir / "other-name.txt"), OldText);
    EXPECT_EQ(Entries(), (std::set<std::string>{"out.txt", "other-name.txt"}));
}

// kill -9 while the text is being written: no temporary is left beside the
// target, since it has no name until it is whole.
TEST_F(SaveFileTest, KilledPartWayLeavesNothingBeside) {
    const std::string target = (Dir / "big.txt").string();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // 64 << 20 is 67108864 bytes, enough work that the save should still be running when the kill
    // comes.
    const std::string size = std::to_string(64 << 20);
    char* argv[] = {const_cast<char*>(SAVE_PROBE), const_cast<char*>(target.c_str()), const_cast<char*>(size.c_str()),
                    nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SAVE_PROBE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the writing end closed, a child that dies silently makes the read
    // below return 0 instead of blocking forever.
    close(out[1]);
    char said[7] = {};
    ASSERT_EQ(read(out[0], said, 7), 7);
    ASSERT_EQ(std::string(said, 7), "saving\n");
    usleep(5000);
    kill(pid, SIGKILL);
    int status = 0;
    // kill only sends the signal; waiting makes sure the child has ended before the directory is
    // listed, and gives the status that tells a kill from a normal exit.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the save was over before the kill; nothing was tested";
    // The target did not exist before, so even a partial file under its own name would fail this.
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
