// The program on an 80 x 25 pty: the help text, the normal end with the
// credits, the fatal signals and the lost terminal, each checked on the
// emulated screen, in the exit status and in the pty's settings afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/program_screens.h"

namespace {

using test_support::CreditLines;
using test_support::ExpectScreenIs;
using test_support::ExpectSettingsBack;
using test_support::HelpLines;

const std::string Vesk = VESK_BINARY;
const std::string Driver = SHELL_DRIVER;

// Goes into the cases' names in the test list: no switches show as "(none)".
std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
    return s.empty() ? "(none)" : s;
}

// Start-up has cleared the screen, so the terminal is in raw mode by now.
bool StartedUp(const TPtySession& s) { return s.Log.find("\x1b[2J") != std::string::npos && s.Raw(); }

struct TArgs {
    std::vector<std::string> Args;
};

void PrintTo(const TArgs& a, std::ostream* os) { *os << Joined(a.Args); }

class VeskHelp : public ::testing::TestWithParam<TArgs> {};

TEST_P(VeskHelp, PrintsEveryLineEndsWithZeroAndGivesTheTerminalBack) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Vesk, GetParam().Args));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    ExpectScreenIs(s, HelpLines);
    EXPECT_EQ(s.CursorRow(), 12);
    EXPECT_EQ(s.CursorCol(), 1);
    EXPECT_EQ(s.Log.find("VESK emag."), std::string::npos) << "the help switch skips the shutdown sequence";
    ExpectSettingsBack(s);
}

INSTANTIATE_TEST_SUITE_P(Switches, VeskHelp,
                         ::testing::Values(TArgs{{"--help"}}, TArgs{{"/h"}}, TArgs{{"-h"}}, TArgs{{"help"}},
                                           TArgs{{"--HeLP"}}, TArgs{{"/H"}}, TArgs{{"--ascii", "--help"}},
                                           TArgs{{"nonsense", "-h", "--silent"}}));

// What the program prints with standard output a pipe, its terminal left alone.
std::string PipedOutput(const std::string& args) {
    std::string out;
    FILE* p = popen((Vesk + " " + args + " </dev/null 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

// Every "--switch" the manual's OPTIONS section names, as the reader types it.
std::set<std::string> ManPageSwitches() {
    std::ifstream in(MAN_PAGE);
    std::stringstream page;
    page << in.rdbuf();
    std::set<std::string> found;
    const std::string all = page.str();
    const std::size_t from = all.find(".SH OPTIONS");
    const std::string text = all.substr(from, all.find("\n.SH ", from + 1) - from);
    const std::regex name(R"(\\-\\-((?:[a-z0-9]|\\-)+))");
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
        found.insert("--" + std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    return found;
}

TEST(VeskPlainText, HelpIntoAPipeIsPlainAndListsEverySwitchOfTheManual) {
    const std::string out = PipedOutput("--help");
    EXPECT_EQ(out.rfind("Usage: vesk", 0), 0u) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no escape sequences";
    EXPECT_EQ(out.find('\r'), std::string::npos) << "plain line ends";
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    const std::set<std::string> switches = ManPageSwitches();
    EXPECT_GE(switches.size(), 10u);
    for (const std::string& s : switches) EXPECT_NE(out.find("  " + s), std::string::npos) << s << " is not listed";
}

TEST(VeskPlainText, VersionIsOneLine) {
    for (const char* args : {"--version", "--VERSION --silent"})
        EXPECT_TRUE(std::regex_match(PipedOutput(args), std::regex("vesk [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << args;
}

class VeskNormalEnd : public ::testing::TestWithParam<TArgs> {};

// Escape in the main menu ends the program the ordinary way.
TEST_P(VeskNormalEnd, LeavesOnlyTheCreditsInGreyAndTheSettingsAsBefore) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Vesk, GetParam().Args));
    ASSERT_TRUE(s.WaitForText("e x i t", 15000)) << s.ScreenText();
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitExit(10000));
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    ExpectScreenIs(s, CreditLines);
    for (int col = 1; col <= 13; ++col) EXPECT_EQ(s.Cell(col, 2).Attr(), 7) << "column " << col;
    ExpectSettingsBack(s);
}

INSTANTIATE_TEST_SUITE_P(Switches, VeskNormalEnd,
                         ::testing::Values(TArgs{{}}, TArgs{{"--SILENT", "--Ascii"}}, TArgs{{"whatever", "--x"}}));

class VeskSignal : public ::testing::TestWithParam<int> {};

TEST_P(VeskSignal, EndsByTheSignalWithTheSettingsBack) {
    const int sig = GetParam();
    TPtySession s;
    ASSERT_TRUE(s.Start(Vesk));
    ASSERT_TRUE(s.WaitUntil(StartedUp));
    ASSERT_TRUE(s.Signal(sig));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.KilledBy(sig)) << s.DescribeStatus();
    ExpectSettingsBack(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, VeskSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// The terminal goes away while the program runs; it is not the controlling
// process, so no SIGHUP comes, and its writes to the gone terminal must not
// stop it from ending normally.
TEST(VeskClosedTerminal, EndsWithStatusZero) {
    TPtyOptions o;
    o.ControllingTty = false;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Vesk));
    ASSERT_TRUE(s.WaitUntil(StartedUp));
    s.CloseMaster();
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
}

struct TSwitchCase {
    std::vector<std::string> Args;
    const char* Suffix;
    const char* Silent;
};

void PrintTo(const TSwitchCase& c, std::ostream* os) { *os << Joined(c.Args); }

class ShellStartUp : public ::testing::TestWithParam<TSwitchCase> {};

TEST_P(ShellStartUp, SwitchesInAnyCaseAndTheStartUpState) {
    const TSwitchCase c = GetParam();
    TPtySession s;
    ASSERT_TRUE(s.Start(Driver, c.Args));
    ASSERT_TRUE(s.WaitForText("ready"));
    const std::string dir = Driver.substr(0, Driver.rfind('/') + 1);
    EXPECT_EQ(s.RowText(1), "dir=" + dir);
    EXPECT_EQ(s.RowText(2), std::string("suffix=") + c.Suffix);
    EXPECT_EQ(s.RowText(3), std::string("silent=") + c.Silent);
    EXPECT_EQ(s.RowText(4), "endkeys=13 ext=0 changed=0");
    ASSERT_TRUE(s.Send("q"));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
}

INSTANTIATE_TEST_SUITE_P(Switches, ShellStartUp,
                         ::testing::Values(TSwitchCase{{}, "", "0"}, TSwitchCase{{"--ascii"}, "_asc", "0"},
                                           TSwitchCase{{"--SILENT"}, "", "1"},
                                           TSwitchCase{{"--Ascii", "--silent", "--ASCII"}, "_asc", "1"},
                                           TSwitchCase{{"silent", "-ascii", "--asciii"}, "", "0"},
                                           TSwitchCase{{"bogus", "--sIlEnT"}, "", "1"}));

// Standard input at its end while the terminal stays: the program leaves
// through its normal shutdown instead of spinning on empty reads.
TEST(ShellInputLost, EndOfInputRunsTheShutdownSequence) {
    TPtyOptions o;
    o.InputPipe = true;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Driver));
    ASSERT_TRUE(s.WaitForText("ready"));
    s.CloseInput();
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    ExpectScreenIs(s, CreditLines);
    ExpectSettingsBack(s);
}

// The terminal itself goes away. Not being its controlling process, the
// program gets no SIGHUP and only sees its reads fail.
TEST(ShellInputLost, ClosedTerminalEndsTheProgramWithStatusZero) {
    TPtyOptions o;
    o.ControllingTty = false;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Driver));
    ASSERT_TRUE(s.WaitForText("ready"));
    s.CloseMaster();
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
}

}  // namespace
