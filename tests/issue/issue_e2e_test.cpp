// The engine on an issue that is not issue 01: the sample issue built into
// its own executable, and the same folder run with --issue, read back from
// a terminal emulator. A folder with a fault stops --issue before the
// terminal is used; --check lists faults and says so in its status. A
// shelf of issues, from folders and built in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/issue/issue_folder_fixture.h"

namespace {

const std::string Vesk = VESK_BINARY;
const std::string Sample = SAMPLE_BINARY;
const std::string SampleDir = std::string(VESK_SOURCE_DIR) + "/issues/sample";

// Transitions take their real time (the column wipe alone over two seconds).
constexpr int ScreenWait = 20000;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Row row holds text in any letter case: the highlight's animation changes
// the case of the entry under it.
bool WaitRow(TPtySession& s, int row, const std::string& text) {
    return s.WaitUntil(
        [&](const TPtySession& t) { return Lower(t.RowText(row)).find(Lower(text)) != std::string::npos; }, ScreenWait);
}

struct TRun {
    const char* Name;
    const std::string* Binary;
    std::vector<std::string> Args;
};

void PrintTo(const TRun& r, std::ostream* os) { *os << r.Name; }

class SampleIssue : public ::testing::TestWithParam<TRun> {};

// Logo, main menu, the articles menu, an article under the sample's
// header, the track menu with the size and time of the sample's module,
// and the sample's own credits at the end.
TEST_P(SampleIssue, ShowsItsOwnScreensMenusAndTexts) {
    const TRun& run = GetParam();
    char tmpl[] = "/tmp/vesk-sample-test.XXXXXX";
    const std::string tmp = mkdtemp(tmpl);
    TPtyOptions o;
    o.Env = {"TMPDIR=" + tmp};
    TPtySession s(o);
    std::vector<std::string> args = run.Args;
    args.push_back("--silent");
    ASSERT_TRUE(s.Start(*run.Binary, args));
    ASSERT_TRUE(s.WaitForText("a small issue to copy and change", ScreenWait)) << s.ScreenText();
    ASSERT_TRUE(WaitRow(s, 10, "a r t i c l e s")) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 11, "t u t o r i a l")) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 12, "e x i t")) << s.ScreenText();

    ASSERT_TRUE(s.Send("\r"));
    ASSERT_TRUE(WaitRow(s, 14, "welcome to the sample issue")) << s.ScreenText();
    ASSERT_TRUE(s.Send("\r"));
    ASSERT_TRUE(WaitRow(s, 3, "title    Welcome to the sample issue")) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 4, "by       vesk authors")) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 7, "Welcome to the sample issue")) << s.ScreenText();
    ASSERT_TRUE(s.Send("\x1b"));
    ASSERT_TRUE(WaitRow(s, 15, "drawing for eighty columns")) << s.ScreenText();

    ASSERT_TRUE(s.Send("t"));
    ASSERT_TRUE(WaitRow(s, 3, "sample tune              - 11kb  - 0:33")) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 4, "[ close ]")) << s.ScreenText();
    ASSERT_TRUE(s.Send("\x1b[B\r"));
    // The menu's screen comes back over the box (row 5 was under it), then
    // its list on the cleared rows; only then does the list take keys.
    ASSERT_TRUE(s.WaitUntil(
        [](const TPtySession& t) {
            return t.RowText(5).find("Two articles.") != std::string::npos &&
                   Lower(t.RowText(14)).find("welcome to the sample issue") != std::string::npos;
        },
        ScreenWait))
        << s.ScreenText();

    ASSERT_TRUE(s.Send("x"));
    ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    EXPECT_NE(s.ScreenText().find(">  vesk sample issue. Copy it: issues/sample."), std::string::npos)
        << s.ScreenText();
    rmdir(tmp.c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, SampleIssue,
                         ::testing::Values(TRun{"BuiltIn", &Sample, {}},
                                           TRun{"FromItsFolder", &Vesk, {"--issue", SampleDir}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The help text is the issue's own.
TEST(SampleIssueHelp, IsTheManifestsHelpText) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--issue", SampleDir, "--help"}, std::vector<std::string>{"--help"}}) {
        TPtySession s;
        ASSERT_TRUE(s.Start(args.size() == 1 ? Sample : Vesk, args));
        ASSERT_TRUE(s.WaitExit(ScreenWait));
        EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
        EXPECT_TRUE(s.WaitForRow(1, "vesk sample issue")) << s.ScreenText();
        EXPECT_NE(s.ScreenText().find("--check DIR     : list the faults of the issue in DIR"), std::string::npos)
            << s.ScreenText();
    }
}

// The fault is on the terminal with its file and line, status 2, and the
// program drew nothing: no screen cleared, no colours, the settings as found.
TEST(IssuePreview, AFaultStopsItBeforeTheTerminalIsUsed) {
    const TIssueCopy copy("sample");
    copy.Replace("issue.toml", "rows = 3 }", "rows = three }");
    TPtySession s;
    ASSERT_TRUE(s.Start(Vesk, {"--issue", copy.Dir.string()}));
    ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(s.ExitedWith(2)) << s.DescribeStatus();
    const std::string line = copy.Dir.string() + "/issue.toml:" + std::to_string(copy.LineOf("issue.toml", "rows = three")) + ":";
    EXPECT_NE(s.Log.find(line), std::string::npos) << s.Log;
    EXPECT_EQ(s.Log.find("\x1b[2J"), std::string::npos) << "the screen was cleared";
    EXPECT_EQ(s.Log.find("\x1b(U"), std::string::npos) << "the terminal was set up for the issue";
    termios now{};
    ASSERT_TRUE(s.ReadTermios(now));
    EXPECT_TRUE(SameTermios(now, s.InitialTermios)) << DescribeTermios(now);
}

// Runs vesk with the arguments (quoted) without a terminal; its status and output.
int RunVesk(const std::string& args, std::string& out) {
    const std::string command = "'" + Vesk + "' " + args + " 2>&1 </dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    out.clear();
    while (const std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Check(const std::string& dir, std::string& out) { return RunVesk("--check '" + dir + "'", out); }

TEST(IssueCheckSwitch, StatusZeroWhenCleanOneWithFaults) {
    std::string out;
    EXPECT_EQ(Check(SampleDir, out), 0) << out;
    EXPECT_EQ(out, SampleDir + ": no faults\n");
    EXPECT_EQ(Check(std::string(VESK_SOURCE_DIR) + "/issues/01", out), 0) << out;

    const TIssueCopy copy("sample");
    copy.Write("stray.txt", "nobody names me\n");
    copy.Append("firststeps.txt", "|99\n");
    EXPECT_EQ(Check(copy.Dir.string(), out), 1) << out;
    const std::string pipeLine = std::to_string(copy.LineOf("firststeps.txt", "|99"));
    const std::string dir = copy.Dir.string() + "/";
    EXPECT_NE(out.find(dir + "firststeps.txt:" + pipeLine + ":1: pipe code |99 is outside 00-23\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(dir + "stray.txt: no key of issue.toml names this file\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no terminal output from a check";
}

// Without its folder a switch says how it is used and ends with status 2,
// the terminal untouched (it never starts the built-in issue).
TEST(IssueCheckSwitch, WithoutAFolderIsAUsageFault) {
    for (const char* args : {"--check", "--issue", "--check --silent", "--ISSUE"}) {
        std::string out;
        EXPECT_EQ(RunVesk(args, out), 2) << args << "\n" << out;
        EXPECT_NE(out.find("needs a value\nusage: "), std::string::npos) << args << "\n" << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << args;
    }
}

}  // namespace

namespace {

// The names of the entries of a folder, sorted.
std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// "--new" writes the sample's files into the new folder only, with the
// values given; the folder checks clean and every sample file is there.
TEST(NewIssue, WritesTheSampleWithItsOwnNameNumberAndDate) {
    const TIssueCopy scratch("sample");
    const std::filesystem::path parent = scratch.Dir.parent_path();
    const std::vector<std::string> before = Entries(parent);
    const std::string dir = (parent / "02").string();
    std::string out;
    ASSERT_EQ(RunVesk("--new '" + dir + "' --name 'Winter \xc3\xa9" "dition' --number 2 --date 2027-01-15 </dev/null", out),
              0)
        << out;
    std::vector<std::string> after = Entries(parent);
    std::erase(after, "02");
    EXPECT_EQ(after, before) << "nothing but the new folder";
    std::vector<std::string> sample = Entries(SampleDir);
    EXPECT_EQ(Entries(dir), sample);
    std::ifstream in(dir + "/issue.toml");
    const std::string manifest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* line : {"title = \"Winter \xc3\xa9" "dition\"\n", "number = 2\n", "date = 2027-01-15\n",
                             "name = \"vesk-02\"\n"})
        EXPECT_NE(manifest.find(line), std::string::npos) << line << manifest;
    EXPECT_EQ(manifest.find("vesk sample issue"), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("vesk-sample"), std::string::npos) << manifest;
    EXPECT_EQ(Check(dir, out), 0) << out;
    std::filesystem::remove_all(dir);
}

// Values no issue takes, and a folder that is not new, leave everything as it was.
TEST(NewIssue, RefusesBadValuesAndFoldersInUse) {
    const TIssueCopy scratch("sample");
    const std::string fresh = (scratch.Dir.parent_path() / "fresh").string();
    const struct {
        std::string Args;
        int Status;
        const char* Says;
    } cases[] = {
        {"--new '" + fresh + "' --name n --number 0 --date 2027-01-15", 1, "number must be from 1 to 9999"},
        {"--new '" + fresh + "' --name n --number 2 --date 2027-02-30", 1, "date must be a day"},
        {"--new '" + fresh + "' --name 'a|15b' --number 2 --date 2027-01-15", 1, "colour code"},
        {"--new '" + fresh + "' --name 'snow \xe2\x9b\x84' --number 2 --date 2027-01-15", 1, "code page 437"},
        {"--new '" + fresh + "' --name n --number", 2, "--number needs a value"},
        {"--new", 2, "usage: "},
        {"--new '" + scratch.Dir.string() + "' --name n --number 2 --date 2027-01-15", 1, "is not empty"},
    };
    const std::string manifest = scratch.Read("issue.toml");
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(RunVesk(c.Args + " </dev/null", out), c.Status) << c.Args << "\n" << out;
        EXPECT_NE(out.find(c.Says), std::string::npos) << c.Args << "\n" << out;
        EXPECT_FALSE(std::filesystem::exists(fresh)) << c.Args;
    }
    EXPECT_EQ(scratch.Read("issue.toml"), manifest);
}

// On a terminal the values not given are asked for, each with its default.
TEST(NewIssue, AsksForWhatIsNotGiven) {
    const TIssueCopy scratch("sample");
    const std::string dir = (scratch.Dir.parent_path() / "asked").string();
    TPtySession s;
    ASSERT_TRUE(s.Start(Vesk, {"--new", dir, "--date", "2027-03-01"}));
    ASSERT_TRUE(s.WaitForText("The issue's name [asked]:", ScreenWait)) << s.ScreenText();
    s.Send("Spring\r");
    ASSERT_TRUE(s.WaitForText("Its number [1]:", ScreenWait)) << s.ScreenText();
    s.Send("7\r");
    ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus() << s.ScreenText();
    std::ifstream in(dir + "/issue.toml");
    const std::string manifest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(manifest.find("title = \"Spring\"\nnumber = 7\ndate = 2027-03-01\n"), std::string::npos) << manifest;
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A preview opened on the tutorial: saved changes show within a second where
// the reader was, a faulty save leaves the last sound text with a notice on
// the bottom row, and an editor's swap file changes nothing.
TEST(IssueWatch, ASavedTextShowsWhereTheReaderIs) {
    const TIssueCopy copy("sample");
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + " of the tutorial\n";
    copy.Write("firststeps.txt", text);
    TPtySession s;
    ASSERT_TRUE(s.Start(Vesk, {"--issue", copy.Dir.string(), "--watch", "--open", "tutorials:firststeps", "--silent"}));
    ASSERT_TRUE(s.WaitForText("line 1 of the tutorial", ScreenWait)) << s.ScreenText();
    s.Send("\x1b[6~");  // PgDn
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) {
        return t.ScreenText().find("line 1 of") == std::string::npos &&
               t.ScreenText().find("line 30 of") != std::string::npos;
    }, ScreenWait)) << s.ScreenText();
    const std::string before = s.ScreenText();
    const std::size_t top = before.find("line ");
    const std::string topLine = before.substr(top, before.find(" of", top) - top);

    copy.Write(".firststeps.txt.swp", "vim's own");
    std::string changed = text;
    changed.replace(changed.find("line 30 of the tutorial"), 23, "line 30 written again");
    copy.Write("firststeps.txt", changed);
    EXPECT_TRUE(s.WaitForText("line 30 written again", 1000)) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find(topLine + " of"), std::string::npos) << "the same top line\n" << s.ScreenText();

    copy.Write("firststeps.txt", changed + "a |99 fault\n");
    EXPECT_TRUE(s.WaitForRow(25, " firststeps.txt:61:3: pipe code |99 is outside 00-23", 1000)) << "[" << s.RowText(25) << "]" << s.RowText(24);
    EXPECT_NE(s.ScreenText().find("line 30 written again"), std::string::npos) << s.ScreenText();
    s.Send("\x1b");
    ASSERT_TRUE(WaitRow(s, 14, "your first issue")) << s.ScreenText();
}

// "--open" names a page, a menu or one of its entries; anything else is a
// usage fault before the terminal is used.
TEST(IssueOpen, StartsAtTheNamedPlaceOrSaysWhatIsThere) {
    {
        TPtySession s;
        ASSERT_TRUE(s.Start(Vesk, {"--issue", SampleDir, "--open", "articles", "--silent"}));
        EXPECT_TRUE(WaitRow(s, 14, "welcome to the sample issue")) << s.ScreenText();
    }
    {
        TPtySession s;
        ASSERT_TRUE(s.Start(Vesk, {"--issue", SampleDir, "--open", "articles:2", "--silent"}));
        EXPECT_TRUE(s.WaitForText("Drawing for eighty columns", ScreenWait)) << s.ScreenText();
    }
    for (const auto& [place, says] : std::vector<std::pair<std::string, std::string>>{
             {"article", "no page or menu is called article; did you mean \"articles\"?"},
             {"articles:welcom", "has no entry welcom (a file name or a number from 1 to 2); did you mean \"welcome\"?"},
             {"articles:3", "has no entry 3"}}) {
        std::string out;
        EXPECT_EQ(RunVesk("--issue '" + SampleDir + "' --open '" + place + "'", out), 2) << out;
        EXPECT_NE(out.find(says), std::string::npos) << out;
    }
}

}  // namespace

// A shelf of issues in one program: "--issue DIR1 DIR2" straight from the
// folders, and a program with two issues built in (as "make ISSUES=..."
// builds one). Each issue opens in full and leaving it comes back to the
// shelf; Escape there ends the program. A folder with a fault stops it
// before the terminal is used.
namespace {

const std::string Shelf = SHELF_BINARY;
const std::string Issue01Dir = std::string(VESK_SOURCE_DIR) + "/issues/01";

bool AtShelf(const TPtySession& s) { return s.RowText(1).find("t h e   s h e l f") != std::string::npos; }

// The shelf's rows, from the list's first row (5): the title, the number and the date.
struct TShelfRow {
    const char* Title;
    const char* Rest;  // number and date as the row ends
};

void ExpectShelf(TPtySession& s, const std::vector<TShelfRow>& rows) {
    ASSERT_TRUE(s.WaitUntil(AtShelf, ScreenWait)) << s.ScreenText();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = 5 + static_cast<int>(i);
        EXPECT_TRUE(WaitRow(s, row, rows[i].Title)) << s.ScreenText();
        EXPECT_NE(s.RowText(row).find(rows[i].Rest), std::string::npos) << "row " << row << "\n" << s.ScreenText();
    }
    EXPECT_NE(s.RowText(1).find(std::to_string(rows.size()) + " issues"), std::string::npos) << s.ScreenText();
}

// Issue 01's main menu, its list at column 53 from row 10.
void ExpectIssue01Menu(TPtySession& s) {
    EXPECT_TRUE(WaitRow(s, 10, "e d i t o r i a l")) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 14, "e x i t")) << s.ScreenText();
}

// The sample's logo, then its main menu.
void ExpectSampleMenu(TPtySession& s) {
    EXPECT_TRUE(s.WaitForText("a small issue to copy and change", ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 10, "a r t i c l e s")) << s.ScreenText();
    EXPECT_TRUE(WaitRow(s, 12, "e x i t")) << s.ScreenText();
}

void ExpectRestored(TPtySession& s) {
    termios now{};
    ASSERT_TRUE(s.ReadTermios(now));
    EXPECT_TRUE(SameTermios(now, s.InitialTermios)) << DescribeTermios(now);
}

class ShelfRun : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vesk-shelf-test.XXXXXX";
        Tmp = mkdtemp(tmpl);
    }
    void TearDown() override { rmdir(Tmp.c_str()); }

    TPtySession& Start(const std::string& binary, std::vector<std::string> args) {
        TPtyOptions o;
        o.Env = {"TMPDIR=" + Tmp};
        Session = std::make_unique<TPtySession>(o);
        args.push_back("--silent");
        EXPECT_TRUE(Session->Start(binary, args));
        return *Session;
    }

    std::string Tmp;
    std::unique_ptr<TPtySession> Session;
};

// Both issues on the shelf; issue 01 opens with its logo and menu, "x"
// comes back; the sample opens, Escape in its main menu comes back;
// Escape on the shelf ends the program, with the last issue's credits.
TEST_F(ShelfRun, FromTwoFoldersEachOpensAndComesBack) {
    TPtySession& s = Start(Vesk, {"--issue", Issue01Dir, SampleDir});
    ExpectShelf(s, {{"vesk emag", "1  2026-12-22"}, {"vesk sample issue", "1  2026-12-25"}});
    // The highlighted issue's details under its logo.
    EXPECT_TRUE(WaitRow(s, 19, "issue 1")) << s.ScreenText();

    ASSERT_TRUE(s.Send(Keys::Enter));
    ExpectIssue01Menu(s);
    ASSERT_TRUE(s.Send("x"));
    ExpectShelf(s, {{"vesk emag", "2026-12-22"}, {"vesk sample issue", "2026-12-25"}});

    ASSERT_TRUE(s.Send(Keys::Down));
    ASSERT_TRUE(WaitRow(s, 18, "vesk sample issue")) << s.ScreenText();
    ASSERT_TRUE(s.Send(Keys::Enter));
    ExpectSampleMenu(s);
    // Its help screen is its own.
    ASSERT_TRUE(s.Send("h"));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) { return !AtShelf(t) && t.ScreenText().find("e x i t") == std::string::npos; }, ScreenWait));
    ASSERT_TRUE(s.Send(" "));
    ASSERT_TRUE(WaitRow(s, 12, "e x i t")) << s.ScreenText();
    ASSERT_TRUE(s.Send(Keys::Escape));
    ExpectShelf(s, {{"vesk emag", "2026-12-22"}, {"vesk sample issue", "2026-12-25"}});

    ASSERT_TRUE(s.Send(Keys::Escape));
    ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    EXPECT_NE(s.ScreenText().find(">  vesk sample issue. Copy it: issues/sample."), std::string::npos)
        << s.ScreenText();
    ExpectRestored(s);
}

// Built in, in the order the build was given them; the second opens in
// full, its exit entry comes back, and "x" on the shelf ends the program.
TEST_F(ShelfRun, BuiltInBothIssuesAreThere) {
    TPtySession& s = Start(Shelf, {});
    ExpectShelf(s, {{"vesk sample issue", "1  2026-12-25"}, {"vesk emag", "1  2026-12-22"}});
    ASSERT_TRUE(s.Send(Keys::Down));
    ASSERT_TRUE(WaitRow(s, 18, "vesk emag")) << s.ScreenText();
    ASSERT_TRUE(s.Send(Keys::Enter));
    ExpectIssue01Menu(s);
    ASSERT_TRUE(s.Send(Keys::End));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) { return t.Cell(56, 14).Fg == 15; }, ScreenWait)) << s.ScreenText();
    ASSERT_TRUE(s.Send(Keys::Enter));
    ExpectShelf(s, {{"vesk sample issue", "2026-12-25"}, {"vesk emag", "2026-12-22"}});

    ASSERT_TRUE(s.Send("x"));
    ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    EXPECT_NE(s.ScreenText().find(">  VESK emag."), std::string::npos) << s.ScreenText();
    ExpectRestored(s);
}

// Every faulty folder is named with its faults, status 2, and nothing was
// drawn: no screen cleared, the terminal's settings as found.
TEST(ShelfFolders, AFaultInOneStopsItBeforeTheTerminalIsUsed) {
    const TIssueCopy copy("sample");
    copy.Replace("issue.toml", "rows = 3 }", "rows = three }");
    const std::string missing = copy.Dir.string() + "-missing";
    TPtySession s;
    ASSERT_TRUE(s.Start(Vesk, {"--issue", SampleDir, copy.Dir.string(), missing}));
    ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(s.ExitedWith(2)) << s.DescribeStatus();
    const std::string line =
        copy.Dir.string() + "/issue.toml:" + std::to_string(copy.LineOf("issue.toml", "rows = three")) + ":";
    EXPECT_NE(s.Log.find(line), std::string::npos) << s.Log;
    EXPECT_NE(s.Log.find(missing + ": cannot be opened as a folder"), std::string::npos) << s.Log;
    EXPECT_EQ(s.Log.find(SampleDir + "/"), std::string::npos) << "the sound folder has no fault";
    EXPECT_EQ(s.Log.find("\x1b[2J"), std::string::npos) << "the screen was cleared";
    termios now{};
    ASSERT_TRUE(s.ReadTermios(now));
    EXPECT_TRUE(SameTermios(now, s.InitialTermios)) << DescribeTermios(now);
}

// The preview's switches follow one issue: with a shelf they are a usage fault.
TEST(ShelfFolders, WatchAndOpenGoWithOneIssue) {
    struct TCase {
        std::vector<std::string> Args;
        const char* Fault;
    };
    const TCase cases[] = {
        {{"--issue", Issue01Dir, SampleDir, "--watch"}, "--watch goes with one --issue DIR"},
        {{"--issue", Issue01Dir, SampleDir, "--open", "articles"}, "--open goes with one issue"},
    };
    for (const TCase& c : cases) {
        TPtySession s;
        ASSERT_TRUE(s.Start(Vesk, c.Args));
        ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
        EXPECT_TRUE(s.ExitedWith(2)) << s.DescribeStatus();
        EXPECT_NE(s.Log.find(c.Fault), std::string::npos) << s.Log;
        EXPECT_NE(s.Log.find("--issue DIR DIR..."), std::string::npos) << s.Log;
    }
}

}  // namespace
