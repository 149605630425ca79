// The private working directory on every way out, in separate processes on
// a pty: the probe (which only makes the directory and writes into it) and
// the program itself while it shows the logo. TMPDIR points each run at an
// empty directory of the test's, which must be empty again afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/work_dir.h"
#include "tests/harness/pty_session.h"

namespace fs = std::filesystem;

namespace {

class WorkDirTest : public ::testing::Test {
protected:
    fs::path Tmp;

    void SetUp() override {
        char tmpl[] = "/tmp/vesk-workdir-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Tmp = tmpl;
    }
    void TearDown() override { fs::remove_all(Tmp); }

    TPtyOptions Options() const {
        TPtyOptions o;
        o.Env = {"TMPDIR=" + Tmp.string()};
        return o;
    }

    std::vector<fs::path> Entries(const fs::path& dir) const {
        std::vector<fs::path> all;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) all.push_back(e.path());
        return all;
    }

    // The one directory the process made under TMPDIR.
    fs::path WorkDir() const {
        const std::vector<fs::path> all = Entries(Tmp);
        return all.size() == 1 ? all[0] : fs::path();
    }

    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        return lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

// The printed path of the probe's directory (up to the line's end or the
// next control sequence).
std::string ProbeDir(const TPtySession& s) {
    const std::size_t at = s.Log.find("ready ");
    if (at == std::string::npos) return "";
    const std::size_t end = s.Log.find_first_of("\r\x1b", at);
    return s.Log.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
}

struct TWayOut {
    const char* Name;
    const char* ProbeArg;
    int Signal;    // sent instead of a key when nonzero
    int ExitCode;  // when no signal
    const char* Message;
};

void PrintTo(const TWayOut& w, std::ostream* os) { *os << w.Name; }

class WorkDirWayOut : public WorkDirTest, public ::testing::WithParamInterface<TWayOut> {};

TEST_P(WorkDirWayOut, DirectoryIsPrivateAndGoneAfterwards) {
    const TWayOut& w = GetParam();
    TPtySession s(Options());
    ASSERT_TRUE(s.Start(WORK_DIR_PROBE, {w.ProbeArg}));
    ASSERT_TRUE(s.WaitForText("ready")) << s.Log;

    const fs::path dir = WorkDir();
    ASSERT_FALSE(dir.empty()) << "expected one directory under " << Tmp;
    EXPECT_EQ(ProbeDir(s), dir.string() + "/");
    EXPECT_EQ(dir.filename().string().rfind("vesk.", 0), 0u) << dir;
    EXPECT_EQ(Mode(dir), 0700u);
    EXPECT_EQ(Entries(dir).size(), 3u);
    for (const char* name : {"menu1.ans", "music.mod", "lock"}) EXPECT_EQ(Mode(dir / name), 0600u) << name;

    if (w.Signal != 0) {
        ASSERT_TRUE(s.Signal(w.Signal));
    } else {
        ASSERT_TRUE(s.Send("k"));
    }
    ASSERT_TRUE(s.WaitExit());
    if (w.Signal != 0) {
        EXPECT_TRUE(s.KilledBy(w.Signal)) << s.DescribeStatus();
    } else {
        EXPECT_TRUE(s.ExitedWith(w.ExitCode)) << s.DescribeStatus();
    }
    if (w.Message[0] != '\0') {
        EXPECT_NE(s.ScreenText().find(w.Message), std::string::npos) << s.ScreenText();
    }
    termios after{};
    ASSERT_TRUE(s.ReadTermios(after));
    EXPECT_TRUE(SameTermios(s.InitialTermios, after)) << DescribeTermios(after);
    EXPECT_TRUE(Entries(Tmp).empty()) << "left behind: " << dir;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WorkDirWayOut,
    ::testing::Values(TWayOut{"NormalEnd", "end", 0, 0, ""}, TWayOut{"Exit", "exit", 0, 0, ""},
                      TWayOut{"MissingResource", "missing", 0, 1, "resource nosuch not found"},
                      TWayOut{"UncreatableFile", "uncreatable", 0, 1, "cannot create file "},
                      TWayOut{"ErrorInHotkeyCallback", "hotkey", 0, 1, "resource nosuch not found\nlightbar left"},
                      TWayOut{"Sigterm", "end", SIGTERM, 0, ""}, TWayOut{"Sighup", "end", SIGHUP, 0, ""},
                      TWayOut{"Sigint", "end", SIGINT, 0, ""}),
    [](const ::testing::TestParamInfo<TWayOut>& info) { return std::string(info.param.Name); });

// A TMPDIR too long for the program's paths gives way to /tmp.
TEST_F(WorkDirTest, LongTmpdirFallsBackToTmp) {
    const fs::path deep = Tmp / std::string(200, 'd');
    fs::create_directory(deep);
    TPtyOptions o;
    o.Env = {"TMPDIR=" + deep.string()};
    TPtySession s(o);
    ASSERT_TRUE(s.Start(WORK_DIR_PROBE, {"end"}));
    ASSERT_TRUE(s.WaitForText("ready")) << s.Log;
    const std::string dir = ProbeDir(s);
    EXPECT_EQ(dir.rfind("/tmp/vesk.", 0), 0u) << dir;
    EXPECT_EQ(Mode(dir), 0700u);
    ASSERT_TRUE(s.Send("k"));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    EXPECT_FALSE(fs::exists(dir));
}

// A TMPDIR where no directory can be made is a fatal error that names it,
// in the probe and in the program (where it unwinds out of the start-up and
// the terminal is given back as on every other way out).
TEST_F(WorkDirTest, UnusableTmpdirIsFatal) {
    struct TRun {
        const char* Binary;
        const char* Arg;
    };
    for (const TRun& run : {TRun{WORK_DIR_PROBE, "end"}, TRun{VESK_BINARY, "--silent"}}) {
        SCOPED_TRACE(run.Binary);
        TPtyOptions o;
        o.Env = {"TMPDIR=" + (Tmp / "missing").string()};
        TPtySession s(o);
        ASSERT_TRUE(s.Start(run.Binary, {run.Arg}));
        ASSERT_TRUE(s.WaitExit());
        EXPECT_TRUE(s.ExitedWith(1)) << s.DescribeStatus();
        EXPECT_NE(s.ScreenText().find("cannot create a working directory in " + (Tmp / "missing").string()),
                  std::string::npos)
            << s.ScreenText();
        termios after{};
        ASSERT_TRUE(s.ReadTermios(after));
        EXPECT_TRUE(SameTermios(s.InitialTermios, after)) << DescribeTermios(after);
        EXPECT_TRUE(Entries(Tmp).empty());
    }
}

// The program writes its logo's "tmp.ans" into the private directory, not
// into the current one or its own, and nothing stays behind.
class ProgramWorkDir : public WorkDirTest {
protected:
    bool LogoFileThere() const {
        const fs::path dir = WorkDir();
        return !dir.empty() && fs::exists(dir / "tmp.ans");
    }

    void ExpectNoFileOutside() const {
        EXPECT_FALSE(fs::exists("tmp.ans"));
        EXPECT_FALSE(fs::exists(fs::path(VESK_BINARY).parent_path() / "tmp.ans"));
        EXPECT_TRUE(Entries(Tmp).empty());
    }
};

// The program ends normally (exit status 0) when its input ends; that way
// out does not depend on which screen it has reached.
TEST_F(ProgramWorkDir, LogoFileIsPrivateAndGoneAtTheEnd) {
    TPtyOptions o = Options();
    o.InputPipe = true;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(VESK_BINARY, {"--silent"}));
    ASSERT_TRUE(s.WaitUntil([this](const TPtySession&) { return LogoFileThere(); }));
    EXPECT_EQ(Mode(WorkDir() / "tmp.ans"), 0600u);
    s.CloseInput();
    ASSERT_TRUE(s.WaitExit(10000));
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    ExpectNoFileOutside();
}

// A stack too small for the program ends it by SIGSEGV; the handler runs on
// a stack of its own, so the terminal is given back and nothing is left.
TEST_F(ProgramWorkDir, AStackTooSmallGivesTheTerminalBack) {
    TPtySession s(Options());
    ASSERT_TRUE(s.Start("/bin/sh", {"-c", "ulimit -s 100 && exec \"$0\" --silent", VESK_BINARY}));
    ASSERT_TRUE(s.WaitExit(10000));
    EXPECT_TRUE(s.KilledBy(SIGSEGV)) << s.DescribeStatus();
    termios after{};
    ASSERT_TRUE(s.ReadTermios(after));
    EXPECT_TRUE(SameTermios(s.InitialTermios, after)) << DescribeTermios(after);
    ExpectNoFileOutside();
}

TEST_F(ProgramWorkDir, SigtermDuringTheLogoLeavesNothing) {
    TPtySession s(Options());
    ASSERT_TRUE(s.Start(VESK_BINARY, {"--silent"}));
    ASSERT_TRUE(s.WaitUntil([this](const TPtySession&) { return LogoFileThere(); }));
    ASSERT_TRUE(s.Signal(SIGTERM));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.KilledBy(SIGTERM)) << s.DescribeStatus();
    ExpectNoFileOutside();
}

// kill -9 runs no clean-up: the directory stays until the next start,
// which removes it because no process holds its lock any more.
TEST_F(ProgramWorkDir, KillDuringTheLogoIsRemovedByTheNextStart) {
    TPtyOptions o = Options();
    o.InputPipe = true;
    TPtySession killed(o);
    ASSERT_TRUE(killed.Start(VESK_BINARY, {"--silent"}));
    ASSERT_TRUE(killed.WaitUntil([this](const TPtySession&) { return LogoFileThere(); }));
    const fs::path stale = WorkDir();
    ASSERT_TRUE(killed.Signal(SIGKILL));
    ASSERT_TRUE(killed.WaitExit());
    ASSERT_TRUE(fs::exists(stale));

    TPtySession next(o);
    ASSERT_TRUE(next.Start(VESK_BINARY, {"--silent"}));
    ASSERT_TRUE(next.WaitUntil([&](const TPtySession&) { return LogoFileThere() && WorkDir() != stale; }))
        << Entries(Tmp).size() << " entries under " << Tmp;
    next.CloseInput();
    ASSERT_TRUE(next.WaitExit(10000));
    EXPECT_TRUE(next.ExitedWith(0)) << next.DescribeStatus();
    ExpectNoFileOutside();
}

// A start with standard input, output or error closed (as some service
// managers start programs) gets /dev/null there: it ends when its input
// does, as any start does, and leaves nothing in TMPDIR.
struct TClosedCase {
    const char* Name;
    const char* Redirect;
    int Status;  // 1 without a terminal to draw on
};

void PrintTo(const TClosedCase& c, std::ostream* os) { *os << c.Name; }

class ClosedDescriptors : public ProgramWorkDir, public ::testing::WithParamInterface<TClosedCase> {};

TEST_P(ClosedDescriptors, StartEndsAndLeavesNothing) {
    TPtyOptions o = Options();
    o.InputPipe = true;
    TPtySession s(o);
    ASSERT_TRUE(s.Start("/bin/sh", {"-c", std::string("exec \"$0\" --silent ") + GetParam().Redirect, VESK_BINARY}));
    s.CloseInput();
    ASSERT_TRUE(s.WaitExit(10000)) << "still running 10 s after its input ended";
    EXPECT_TRUE(s.ExitedWith(GetParam().Status)) << s.DescribeStatus();
    ExpectNoFileOutside();
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedDescriptors,
                         ::testing::Values(TClosedCase{"Input", "<&-", 0}, TClosedCase{"Output", ">&-", 1},
                                           TClosedCase{"Error", "2>&-", 0}, TClosedCase{"All", "<&- >&- 2>&-", 1}),
                         [](const ::testing::TestParamInfo<TClosedCase>& info) {
                             return std::string(info.param.Name);
                         });

// Starts that cannot go on end at once with status 1 and a message on
// standard error, the terminal as it was and nothing left behind: output
// that is no terminal, and a file-size limit that no file fits under.
struct TRefusedStart {
    const char* Name;
    const char* Script;  // run by sh with the program as $0
    const char* Message;
};

void PrintTo(const TRefusedStart& c, std::ostream* os) { *os << c.Name; }

class RefusedStart : public ProgramWorkDir, public ::testing::WithParamInterface<TRefusedStart> {};

TEST_P(RefusedStart, EndsWithAMessageAndStatusOne) {
    const TRefusedStart& c = GetParam();
    const fs::path out = Tmp.parent_path() / (Tmp.filename().string() + ".out");
    TPtySession s(Options());
    ASSERT_TRUE(s.Start("/bin/sh", {"-c", c.Script, VESK_BINARY, out.string()}));
    ASSERT_TRUE(s.WaitExit(10000));
    EXPECT_TRUE(s.ExitedWith(1)) << s.DescribeStatus();
    EXPECT_NE(s.Log.find(c.Message), std::string::npos) << s.Log;
    termios after{};
    ASSERT_TRUE(s.ReadTermios(after));
    EXPECT_TRUE(SameTermios(s.InitialTermios, after)) << DescribeTermios(after);
    std::error_code ignored;
    fs::remove(out, ignored);
    ExpectNoFileOutside();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RefusedStart,
    ::testing::Values(
        TRefusedStart{"OutputToAFile", "exec \"$0\" --silent >\"$1\"", "vesk: standard output is not a terminal"},
        TRefusedStart{"OutputToNull", "exec \"$0\" --silent >/dev/null", "standard output is not a terminal"},
        TRefusedStart{"NoFileFits", "ulimit -f 0 && exec \"$0\" --silent", "File too large"}),
    [](const ::testing::TestParamInfo<TRefusedStart>& info) { return std::string(info.param.Name); });

// What a start does with entries it finds under TMPDIR that look like (or
// are) private directories: it removes only this user's directories whose
// process is gone.
struct TPlanted {
    const char* Name;
    const char* Entry;
    enum TKind { FreeLock, HeldLock, NoLockOld, NoLockNew, ForeignLock, OtherUser, Symlink, PlainFile } Kind;
    bool Removed;
};

void PrintTo(const TPlanted& p, std::ostream* os) { *os << p.Name; }

class StaleWorkDirs : public WorkDirTest, public ::testing::WithParamInterface<TPlanted> {
protected:
    int HeldLockFd = -1;
    fs::path Outside;

    void TearDown() override {
        if (HeldLockFd >= 0) close(HeldLockFd);
        if (!Outside.empty()) fs::remove_all(Outside);
        WorkDirTest::TearDown();
    }

    // A directory as a run of the program leaves it: a lock and a screen.
    void MakeRunDir(const fs::path& dir) {
        fs::create_directory(dir);
        fs::permissions(dir, fs::perms::owner_all);
        std::ofstream(dir / "lock") << WorkDirLockText;
        std::ofstream(dir / "menu1.ans") << "art";
    }

    // A directory of the reader's own, as old as a dead run's could be.
    static void MakeOwnDir(const fs::path& dir, bool withLock) {
        fs::create_directory(dir);
        std::ofstream(dir / "holiday.jpg") << "a picture";
        std::ofstream(dir / "notes.txt") << "notes";
        if (withLock) std::ofstream(dir / "lock") << "the reader's own lock file";
        const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
    }

    void Plant(const TPlanted& p) {
        const fs::path at = Tmp / p.Entry;
        switch (p.Kind) {
        case TPlanted::FreeLock: MakeRunDir(at); break;
        case TPlanted::HeldLock:
            MakeRunDir(at);
            HeldLockFd = open((at / "lock").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(HeldLockFd, LOCK_EX | LOCK_NB), 0);
            break;
        case TPlanted::NoLockOld: MakeOwnDir(at, false); break;
        case TPlanted::NoLockNew:
            fs::create_directory(at);
            std::ofstream(at / "menu1.ans") << "art";
            break;
        case TPlanted::ForeignLock: MakeOwnDir(at, true); break;
        case TPlanted::OtherUser:
            MakeRunDir(at);
            ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
            break;
        case TPlanted::Symlink: {
            char tmpl[] = "/tmp/vesk-workdir-outside.XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            Outside = tmpl;
            MakeRunDir(Outside / "run");
            fs::create_directory_symlink(Outside / "run", at);
            break;
        }
        case TPlanted::PlainFile: std::ofstream(at) << "not a directory"; break;
        }
    }
};

TEST_P(StaleWorkDirs, OnlyDeadRunsOfThisUserAreRemoved) {
    const TPlanted& p = GetParam();
    if (p.Kind == TPlanted::OtherUser && geteuid() != 0) {
        GTEST_SKIP() << "another user's directory needs root";
    }
    Plant(p);
    if (HasFatalFailure()) return;
    TPtySession s(Options());
    ASSERT_TRUE(s.Start(WORK_DIR_PROBE, {"exit"}));
    ASSERT_TRUE(s.WaitForText("ready")) << s.Log;
    EXPECT_EQ(fs::exists(fs::symlink_status(Tmp / p.Entry)), !p.Removed);
    if (p.Kind == TPlanted::NoLockOld || p.Kind == TPlanted::ForeignLock) {
        EXPECT_TRUE(fs::exists(Tmp / p.Entry / "holiday.jpg"));
        EXPECT_TRUE(fs::exists(Tmp / p.Entry / "notes.txt"));
    }
    if (p.Kind == TPlanted::Symlink) {
        EXPECT_TRUE(fs::exists(Outside / "run" / "menu1.ans"));
    }
    ASSERT_TRUE(s.Send("k"));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    // The probe's own directory is gone with it.
    EXPECT_EQ(Entries(Tmp).size(), p.Removed ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Planted, StaleWorkDirs,
                         ::testing::Values(TPlanted{"FreeLock", "vesk.Abc123", TPlanted::FreeLock, true},
                                           TPlanted{"HeldLock", "vesk.Abc123", TPlanted::HeldLock, false},
                                           TPlanted{"NoLockOld", "vesk.photos", TPlanted::NoLockOld, false},
                                           TPlanted{"ForeignLock", "vesk.photos", TPlanted::ForeignLock, false},
                                           TPlanted{"NoLockNew", "vesk.Abc123", TPlanted::NoLockNew, false},
                                           TPlanted{"OtherUser", "vesk.Abc123", TPlanted::OtherUser, false},
                                           TPlanted{"Symlink", "vesk.Abc123", TPlanted::Symlink, false},
                                           TPlanted{"PlainFile", "vesk.Abc123", TPlanted::PlainFile, false},
                                           TPlanted{"OtherName", "vesk.Abc1234", TPlanted::FreeLock, false},
                                           TPlanted{"OtherPrefix", "vesq.Abc123", TPlanted::FreeLock, false}),
                         [](const ::testing::TestParamInfo<TPlanted>& info) { return std::string(info.param.Name); });

}  // namespace
