// The private working directory on every way out, in separate processes on
// a pty: the probe (which only makes the directory and writes into it) and
// the program itself while it shows the logo. TMPDIR points each run at an
// empty directory of the test's, which must be empty again afterwards.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
    EXPECT_EQ(Entries(dir).size(), 2u);
    for (const char* name : {"menu1.ans", "music.mod"}) EXPECT_EQ(Mode(dir / name), 0600u) << name;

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

TEST_F(ProgramWorkDir, SigtermDuringTheLogoLeavesNothing) {
    TPtySession s(Options());
    ASSERT_TRUE(s.Start(VESK_BINARY, {"--silent"}));
    ASSERT_TRUE(s.WaitUntil([this](const TPtySession&) { return LogoFileThere(); }));
    ASSERT_TRUE(s.Signal(SIGTERM));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.KilledBy(SIGTERM)) << s.DescribeStatus();
    ExpectNoFileOutside();
}

}  // namespace
