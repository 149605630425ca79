// A shelf of issues in one program, read back from a terminal emulator:
// "--issue DIR1 DIR2" straight from the folders, and a program with two
// issues built in (as "make ISSUES=..." builds one). Each issue opens in
// full and leaving it comes back to the shelf; Escape there ends the
// program. A folder with a fault stops it before the terminal is used.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/issue/issue_folder_fixture.h"

namespace {

const std::string Vesk = VESK_BINARY;
const std::string Shelf = SHELF_BINARY;
const std::string SourceDir = VESK_SOURCE_DIR;
const std::string Issue01Dir = SourceDir + "/issues/01";
const std::string SampleDir = SourceDir + "/issues/sample";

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
