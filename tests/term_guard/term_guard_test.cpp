// The terminal guard seen from outside: a probe program on a pty, its
// settings read through the master before, during and after the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <ostream>
#include <string>

#include "tests/harness/pty_session.h"

namespace {

const std::string Probe = GUARD_PROBE;

struct TSizeCase {
    int Cols, Rows;
    const char* Expected;
};

void PrintTo(const TSizeCase& c, std::ostream* os) { *os << c.Cols << "x" << c.Rows; }

class TermGuardSize : public ::testing::TestWithParam<TSizeCase> {};

// The program draws on an 80 x 25 canvas whatever the terminal's size; the
// output object's view places it in the window.
TEST_P(TermGuardSize, CanvasStaysEightyByTwentyFive) {
    const TSizeCase c = GetParam();
    TPtyOptions o;
    o.Cols = c.Cols;
    o.Rows = c.Rows;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Probe, {"size"}));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    EXPECT_NE(s.Log.find(c.Expected), std::string::npos) << s.Log;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TermGuardSize,
                         ::testing::Values(TSizeCase{80, 25, "cols=80 rows=25"}, TSizeCase{132, 43, "cols=80 rows=25"},
                                           TSizeCase{300, 43, "cols=80 rows=25"},
                                           TSizeCase{300, 300, "cols=80 rows=25"}, TSizeCase{79, 24, "cols=80 rows=25"},
                                           TSizeCase{0, 0, "cols=80 rows=25"}, TSizeCase{100, 0, "cols=80 rows=25"}),
                         [](const ::testing::TestParamInfo<TSizeCase>& info) {
                             return std::to_string(info.param.Cols) + "x" + std::to_string(info.param.Rows);
                         });

TEST(TermGuard, OutputThatIsNoTerminalLeavesTheTerminalAloneAndGives80x25) {
    TPtyOptions o;
    o.Cols = 132;
    o.Rows = 43;
    TPtySession sized(o);
    ASSERT_TRUE(sized.Start("/bin/sh", {"-c", "'" + Probe + "' size | cat"}));
    ASSERT_TRUE(sized.WaitExit());
    EXPECT_NE(sized.Log.find("cols=80 rows=25"), std::string::npos) << sized.Log;

    TPtySession waiting(o);
    ASSERT_TRUE(waiting.Start("/bin/sh", {"-c", "'" + Probe + "' wait | cat"}));
    ASSERT_TRUE(waiting.WaitForText("ready"));
    termios now{};
    ASSERT_TRUE(waiting.ReadTermios(now));
    EXPECT_TRUE(SameTermios(waiting.InitialTermios, now)) << DescribeTermios(now);
}

// Nothing arms the guard before main: a program that links the terminal
// code and draws on a silent output object never makes its terminal raw.
TEST(TermGuard, AProgramThatNeverStartsTheGuardLeavesTheTerminalCooked) {
    TPtySession s;
    ASSERT_TRUE(s.Start(QUIET_PROBE, {}));
    ASSERT_TRUE(s.WaitForText("ready"));
    termios now{};
    ASSERT_TRUE(s.ReadTermios(now));
    EXPECT_TRUE(SameTermios(s.InitialTermios, now)) << DescribeTermios(now);
    EXPECT_NE(now.c_lflag & ICANON, 0u);
}

TEST(TermGuard, RawModeIsExactlyWhatCfmakerawGives) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Probe, {"wait"}));
    ASSERT_TRUE(s.WaitForText("ready"));
    termios expected = s.InitialTermios;
    cfmakeraw(&expected);
    termios now{};
    ASSERT_TRUE(s.ReadTermios(now));
    EXPECT_TRUE(SameTermios(expected, now)) << DescribeTermios(now);
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 0);
}

TEST(TermGuard, RestoreNowPutsTheSettingsBackWhileRunning) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Probe, {"restore"}));
    ASSERT_TRUE(s.WaitForText("restored"));
    termios now{};
    ASSERT_TRUE(s.ReadTermios(now));
    EXPECT_TRUE(SameTermios(s.InitialTermios, now)) << DescribeTermios(now);
}

// One way out of the process: how it is brought about, and how it must end.
struct TWayOut {
    const char* Name;
    const char* Mode;
    int SendSignal;  // 0: the probe ends by itself
    int ExitCode;    // expected when ExpectSignal is 0
    int ExpectSignal;
};

void PrintTo(const TWayOut& w, std::ostream* os) { *os << w.Name; }

class TermGuardWayOut : public ::testing::TestWithParam<TWayOut> {};

TEST_P(TermGuardWayOut, SettingsComeBackCleanupsRunAndTheStatusTellsWhy) {
    const TWayOut w = GetParam();
    TPtySession s;
    ASSERT_TRUE(s.Start(Probe, {w.Mode, "cleanup"}));
    if (w.SendSignal != 0) {
        ASSERT_TRUE(s.WaitForText("ready"));
        ASSERT_TRUE(s.Raw());
        ASSERT_TRUE(s.Signal(w.SendSignal));
    }
    ASSERT_TRUE(s.WaitExit());
    if (w.ExpectSignal != 0)
        EXPECT_TRUE(s.KilledBy(w.ExpectSignal)) << s.DescribeStatus();
    else
        EXPECT_TRUE(s.ExitedWith(w.ExitCode)) << s.DescribeStatus();
    termios after{};
    ASSERT_TRUE(s.ReadTermios(after));
    EXPECT_TRUE(SameTermios(s.InitialTermios, after)) << DescribeTermios(after);
    EXPECT_NE(s.Log.find("cleaned"), std::string::npos) << s.Log;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TermGuardWayOut,
    ::testing::Values(TWayOut{"Return", "size", 0, 0, 0}, TWayOut{"Exit", "exit", 0, 3, 0},
                      TWayOut{"Term", "wait", SIGTERM, 0, SIGTERM}, TWayOut{"Hup", "wait", SIGHUP, 0, SIGHUP},
                      TWayOut{"Int", "wait", SIGINT, 0, SIGINT}, TWayOut{"Quit", "wait", SIGQUIT, 0, SIGQUIT},
                      TWayOut{"Segv", "wait", SIGSEGV, 0, SIGSEGV}, TWayOut{"Bus", "wait", SIGBUS, 0, SIGBUS},
                      TWayOut{"Fpe", "wait", SIGFPE, 0, SIGFPE}, TWayOut{"Abrt", "wait", SIGABRT, 0, SIGABRT},
                      TWayOut{"Pipe", "wait", SIGPIPE, 0, SIGPIPE}, TWayOut{"Xcpu", "wait", SIGXCPU, 0, SIGXCPU},
                      TWayOut{"Xfsz", "wait", SIGXFSZ, 0, SIGXFSZ}, TWayOut{"Alrm", "wait", SIGALRM, 0, SIGALRM},
                      TWayOut{"Vtalrm", "wait", SIGVTALRM, 0, SIGVTALRM}, TWayOut{"Prof", "wait", SIGPROF, 0, SIGPROF},
                      TWayOut{"Usr1", "wait", SIGUSR1, 0, SIGUSR1}, TWayOut{"Usr2", "wait", SIGUSR2, 0, SIGUSR2},
                      TWayOut{"Sys", "wait", SIGSYS, 0, SIGSYS}, TWayOut{"Trap", "wait", SIGTRAP, 0, SIGTRAP},
                      TWayOut{"Pwr", "wait", SIGPWR, 0, SIGPWR}, TWayOut{"Stkflt", "wait", SIGSTKFLT, 0, SIGSTKFLT},
                      TWayOut{"Fault", "fault", 0, 0, SIGSEGV}, TWayOut{"Abort", "abort", 0, 0, SIGABRT},
                      TWayOut{"StackOverflow", "overflow", 0, 0, SIGSEGV}),
    [](const ::testing::TestParamInfo<TWayOut>& info) { return std::string(info.param.Name); });

// True once pid has ended, within timeoutMs, without reaping it (the
// session collects the status later) and without reading its output.
bool EndsUnread(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        usleep(10000);
    }
    return false;
}

class TermGuardUnreadOutput : public ::testing::TestWithParam<int> {};

// Nobody reads the terminal: the probe's writes fill the pty and block. The
// signal must still end it, with the settings back.
TEST_P(TermGuardUnreadOutput, ASignalEndsTheProcessAnyway) {
    const int sig = GetParam();
    TPtySession s;
    ASSERT_TRUE(s.Start(Probe, {"flood"}));
    // The flood scrolls the word off the screen at once: look in the log.
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& p) { return p.Log.find("ready") != std::string::npos; }));
    // Long enough for the pty's buffer to fill while nothing is read.
    usleep(200000);
    ASSERT_TRUE(s.Signal(sig));
    EXPECT_TRUE(EndsUnread(s.Pid, 5000)) << "still running with its output unread";
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.KilledBy(sig)) << s.DescribeStatus();
    termios after{};
    ASSERT_TRUE(s.ReadTermios(after));
    EXPECT_TRUE(SameTermios(s.InitialTermios, after)) << DescribeTermios(after);
}

INSTANTIATE_TEST_SUITE_P(Signals, TermGuardUnreadOutput, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
