// The text viewer driven a key at a time (TViewerRun): keys in, cells of
// the screen's model out. A few cases run the real Run on bytes written to
// the terminal's key pipe, for what only the input path shows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/key_script.h"
#include "tests/widgets_viewer/widget_fixture.h"
#include "text/sealed_copies.h"
#include "text/text_helpers.h"
#include "widgets/prompts.h"
#include "widgets/text_contents.h"
#include "widgets/text_viewer.h"

namespace fs = std::filesystem;

namespace {

using test_support::Mouse;
using test_support::Times;
using test_support::TKeys;
using test_support::Typed;
using namespace test_support::key;

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("Line " + std::to_string(i));
    return lines;
}

std::vector<std::string> LinesOf(TTextLines& text) {
    text.IndexAll();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < text.Known(); ++i) lines.emplace_back(text.Line(i));
    return lines;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// A fresh directory that is also the current one while the object lives,
// since saved names are taken relative to the current directory.
class TWorkDir {
public:
    std::string Path;

    TWorkDir() {
        char tmpl[] = "/tmp/vesk-viewer-XXXXXX";
        Path = mkdtemp(tmpl);
        chmod(Path.c_str(), 0755);  // others may search it, for the cases run without privileges
        Previous = fs::current_path();
        fs::current_path(Path);
    }
    ~TWorkDir() {
        fs::current_path(Previous);
        fs::remove_all(Path);
    }

    // Every entry below the directory, relative to it.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(Path))
            names.insert(fs::relative(e.path(), Path).string());
        return names;
    }

private:
    fs::path Previous;
};

// Root passes every permission check; a real "permission denied" needs the
// effective user of nobody for a while.
class TWithoutPrivileges {
public:
    TWithoutPrivileges() : Dropped(geteuid() == 0 && seteuid(65534) == 0) {}
    ~TWithoutPrivileges() {
        if (Dropped) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }

private:
    bool Dropped;
};

// A file-size limit makes writes fail for real (EFBIG) once it is reached.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = Saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Saved{};
    void (*OldHandler)(int) = nullptr;
};

// A viewer set up as the content pages do, with the default bar colours so
// that track and thumb differ from the text.
class ViewerTest : public WidgetTest {
protected:
    TTextViewer V;

    void SetUp() override {
        WidgetTest::SetUp();
        V.TextFg = 7;
        V.TextBg = 16;
        V.WinX = 1;
        V.WinY = 3;
        V.WinWidth = 79;
        V.WinHeight = 15;
        Term.LineKeys.EndKeys = TText::Of(13);
        Term.LineKeys.EndKeysExt.Clear();
    }

    // Line n of the text replaced: the viewer's lines are read, not edited.
    void SetLine(std::size_t n, const std::string& text) {
        std::vector<std::string> lines = LinesOf(V.Lines);
        lines[n] = text;
        V.Lines = lines;
    }

    // A run of the viewer given the keys in turn; only the last may end it.
    void Press(const TKeys& keys) {
        TViewerRun run(Term, V);
        for (const TKey& key : keys) {
            EXPECT_FALSE(run.Done) << "a key after the one that left the viewer";
            run.Step(key);
        }
        EXPECT_TRUE(run.Done);
    }

    // The real Run on one chunk of typed bytes per input object (see TKeyFeeder).
    void Run(std::vector<std::string> chunks) {
        WithKeys(std::move(chunks), [&] { V.Run(Term); });
    }

    std::string Row(int k) const { return CellText(V.WinX, V.WinY + k, V.WinWidth - 1); }
    static std::string Shown(const std::string& s, int width = 78) {
        return s + Repeat(' ', width - static_cast<int>(s.size()));
    }
};

struct TScrollCase {
    const char* Name;
    int Count;
    TKeys Keys;
    int TopLine;
};

void PrintTo(const TScrollCase& c, std::ostream* os) { *os << c.Name; }

class Scrolling : public ViewerTest, public ::testing::WithParamInterface<TScrollCase> {};

INSTANTIATE_TEST_SUITE_P(Table, Scrolling,
                         ::testing::Values(TScrollCase{"FewerLinesThanRows", 5, PgDn + Down + Down + PgDn, 0},
                                           TScrollCase{"ExactlyWinHeightLines", 15, Down + PgDn, 0},
                                           TScrollCase{"PageDown", 100, PgDn, 15},
                                           TScrollCase{"PageDownToTheEnd", 100, Times(PgDn, 7), 84},
                                           TScrollCase{"DownToTheEnd", 100, Times(Down, 90), 84},
                                           TScrollCase{"UpFromTheEnd", 100, Times(PgDn, 7) + Up, 83},
                                           TScrollCase{"PageUpFromTheEnd", 100, Times(PgDn, 7) + PgUp, 69},
                                           TScrollCase{"UpAndPageUpStopAtTheTop", 100, Down + PgUp + Up, 0},
                                           TScrollCase{"WheelThreeLinesANotch", 100, Times(WheelDown, 2), 6},
                                           TScrollCase{"WheelDownToTheEnd", 100, Times(WheelDown, 40), 84},
                                           TScrollCase{"WheelUpStopsAtTheTop", 100, WheelDown + Times(WheelUp, 2), 0},
                                           TScrollCase{"WheelInAShortText", 5, WheelDown, 0},
                                           TScrollCase{"ClickDoesNotScroll", 100, Mouse(KeyMousePress, 5, 5), 0},
                                           TScrollCase{"CtrlEndToTheLastPage", 100, CtrlEnd, 84},
                                           TScrollCase{"GreaterThanToTheLastPage", 100, Typed(">"), 84},
                                           TScrollCase{"UpFromCtrlEnd", 100, CtrlEnd + Up, 83},
                                           TScrollCase{"CtrlEndInAShortText", 5, CtrlEnd, 0},
                                           TScrollCase{"CtrlHomeToTheFirstLine", 100, PgDn + CtrlHome, 0},
                                           TScrollCase{"LessThanToTheFirstLine", 100, CtrlEnd + Typed("<"), 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(Scrolling, MovesTopLineWithinTheText) {
    V.Lines = Numbered(GetParam().Count);
    Press(GetParam().Keys + Tab);
    EXPECT_EQ(V.TopLine, GetParam().TopLine);
    EXPECT_EQ(Row(0), Shown("Line " + std::to_string(GetParam().TopLine)));
}

TEST_F(ViewerTest, PageDownShowsLines15To30) {
    V.Lines = Numbered(100);
    Press(PgDn + Tab);
    for (int k = 0; k <= 15; ++k) EXPECT_EQ(Row(k), Shown("Line " + std::to_string(15 + k)));
}

// A key with more queued behind it leaves the drawing to the last of them;
// what is drawn over the text (the help window here) first brings the rows
// up to date, so it never covers a stale page.
TEST_F(ViewerTest, KeysWithMoreQueuedAreDrawnOnceByTheLast) {
    V.Lines = Numbered(100);
    TViewerRun run(Term, V);
    run.Step(TKey::Ext(KeyPgDn), true);
    run.Step(TKey::Ext(KeyPgDn), true);
    EXPECT_EQ(V.TopLine, 30);
    EXPECT_EQ(Row(0), Shown("Line 0")) << "nothing drawn while keys are queued";
    run.Step(TKey::Ext(KeyDown), false);
    EXPECT_EQ(Row(0), Shown("Line 31"));

    run.Step(TKey::Ext(KeyPgUp), true);
    run.Step(TKey::Ext(KeyF1), true);
    EXPECT_EQ(Row(0), Shown("Line 16")) << "the rows caught up before the help window";
}

TEST_F(ViewerTest, RowsBelowTheLastLineKeepTheClearedWindow) {
    FillScreen('x');
    V.Lines = TTextLines({"one", "two"});
    Press(Tab);
    EXPECT_EQ(Row(1), Shown("two"));
    EXPECT_EQ(Row(2), Repeat(' ', 78));
    EXPECT_EQ(CellAt(1, V.WinY + 2).Attr, 0);
    EXPECT_EQ(CellAt(1, V.WinY + 16).Ch, 'x');  // below the window
}

TEST_F(ViewerTest, PipeCodesColourTheLineAndPadToTheWindow) {
    V.Lines = TTextLines({"|14Hi|07 there"});
    Press(Tab);
    EXPECT_EQ(Row(0), Shown("Hi there"));
    EXPECT_EQ(CellAt(1, V.WinY).Attr, 14);
    EXPECT_EQ(CellAt(3, V.WinY).Attr, 7);
}

// A row shows the window's columns of a line counted as drawn: a coloured
// line shows as many letters as a plain one, and the codes before the cut
// still colour what follows it when the text is scrolled sideways.
struct TCutCase {
    const char* Name;
    std::string Line;
    int Right;                               // presses of Right: LeftCol
    std::string Shown;                       // the row's text, before the padding
    std::vector<std::pair<int, int>> Attrs;  // column, attribute
};

void PrintTo(const TCutCase& c, std::ostream* os) { *os << c.Name; }

class RowCut : public ViewerTest, public ::testing::WithParamInterface<TCutCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, RowCut,
    ::testing::Values(
        TCutCase{"ColouredLineFillsTheWindow", "|14" + Repeat('a', 78) + "|07b", 0, Repeat('a', 78), {{1, 14}, {78, 14}}},
        TCutCase{"CodeBeforeTheCut", "|14" + Repeat('a', 10) + "|12" + Repeat('b', 80), 12, Repeat('b', 78),
                 {{1, 12}, {78, 12}}},
        TCutCase{"CodeStraddlingTheCut", "abc|14def", 3, "def", {{1, 14}, {3, 14}, {4, 14}}},
        TCutCase{"BackgroundBeforeTheCut", "|17|14xyz", 1, "yz", {{1, 16 + 14}, {2, 16 + 14}}},
        TCutCase{"CodeAfterTheCut", Repeat('a', 78) + "|14zz", 0, Repeat('a', 78), {{1, 7}, {78, 7}}},
        TCutCase{"CodeAfterTheCutScrolledIn", Repeat('a', 78) + "|14zz", 2, Repeat('a', 76) + "zz",
                 {{76, 7}, {77, 14}, {78, 14}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(RowCut, ShowsTheColumnsOfTheLineInTheirColours) {
    const TCutCase& c = GetParam();
    V.ShowBar = false;
    V.Lines = TTextLines({c.Line});
    Press(Times(Right, c.Right) + Tab);
    EXPECT_EQ(V.LeftCol, c.Right);
    EXPECT_EQ(Row(0), Shown(c.Shown));
    for (const auto& [col, attr] : c.Attrs) EXPECT_EQ(CellAt(col, V.WinY).Attr, attr) << "column " << col;
}

// Anyone can write an issue's texts: the screen codes in them are shown as
// they stand. Delays would make every redraw slow, a clear would wipe the
// screen around the window and a key wait would eat the reader's keys, so
// that the two Downs and the Tab typed here would not all reach the viewer.
TEST_F(ViewerTest, ScreenCodesInATextAreShownNotRun) {
    FillScreen('x');
    std::vector<std::string> lines = Numbered(40);
    lines[0] = "|DE|DE|DE wait";
    lines[1] = "|CL clear";
    lines[2] = "|PA key|PM";
    V.Lines = lines;
    Run({"\x1b[B\x1b[B\t"});
    EXPECT_EQ(V.TopLine, 2);
    EXPECT_EQ(Row(0), Shown("|PA key|PM"));
    EXPECT_EQ(CellAt(1, V.WinY - 1).Ch, 'x');  // above the window
    V.TopLine = 0;
    Press(Tab);
    EXPECT_EQ(Row(0), Shown("|DE|DE|DE wait"));
    EXPECT_EQ(Row(1), Shown("|CL clear"));
}

TEST_F(ViewerTest, EndShowsTheEndOfTheLongestLine) {
    std::string longLine;
    for (int i = 0; i < 100; ++i) longLine += static_cast<char>('A' + i % 26);
    V.Lines = TTextLines({"short", longLine});
    Press(End + Tab);
    EXPECT_EQ(V.LeftCol, 20);
    EXPECT_EQ(Row(1), longLine.substr(20, 78));  // positions 21 to 98
    EXPECT_EQ(Row(0), Repeat(' ', 78));
}

// The longest line is the widest as drawn: codes take no column, so a line
// of 121 characters that shows one is not it.
TEST_F(ViewerTest, EndMeasuresLinesWithoutTheirCodes) {
    std::string codes;
    for (int i = 0; i < 40; ++i) codes += "|14";
    std::string longLine;
    for (int i = 0; i < 100; ++i) longLine += (i % 10 == 0 ? "|1" + std::to_string(i % 6) : "") + char('A' + i % 26);
    V.Lines = TTextLines({codes + "x", longLine});
    Press(End + Tab);
    EXPECT_EQ(V.LeftCol, 20);
    std::string plain;
    for (int i = 20; i < 98; ++i) plain += static_cast<char>('A' + i % 26);
    EXPECT_EQ(Row(1), plain);
}

TEST_F(ViewerTest, EndOnShortLinesGoesNegativeAndRightMustCatchUp) {
    V.Lines = TTextLines({"0123456789"});
    Press(End + Times(Right, 5) + Tab);
    EXPECT_EQ(V.LeftCol, 10 - 79 - 1 + 5);
    EXPECT_EQ(Row(0), Shown("0123456789"));

    V.LeftCol = -1;
    Press(Right + Right + Tab);
    EXPECT_EQ(V.LeftCol, 1);
    EXPECT_EQ(Row(0), Shown("123456789"));

    Press(Home + Tab);
    EXPECT_EQ(V.LeftCol, 0);
    Press(Left + Tab);
    EXPECT_EQ(V.LeftCol, 0);
}

struct TColourCase {
    const char* Name;
    int Fg, Bg;
    std::string Keys;
    int WantFg, WantBg;
};

void PrintTo(const TColourCase& c, std::ostream* os) { *os << c.Name; }

class ColourKeys : public ViewerTest, public ::testing::WithParamInterface<TColourCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, ColourKeys,
    ::testing::Values(
        TColourCase{"MinusFrom1", 1, 16, "-", 0, 16}, TColourCase{"MinusTwiceFrom1", 1, 16, "--", 255, 16},
        TColourCase{"MinusThriceFrom1", 1, 16, "---", 1, 16}, TColourCase{"MinusFrom202", 202, 16, "-", 1, 16},
        TColourCase{"MinusFrom201", 201, 16, "-", 200, 16}, TColourCase{"PlusStopsAt15", 14, 16, "+++", 15, 16},
        TColourCase{"PlusFrom255", 255, 16, "+", 15, 16}, TColourCase{"SlashFrom16", 7, 16, "/", 7, 15},
        TColourCase{"SlashFrom14", 7, 14, "//", 7, 15}, TColourCase{"StarFrom16To9", 7, 16, "*******", 7, 9},
        TColourCase{"StarStaysAt9", 7, 16, "**********", 7, 9}, TColourCase{"StarFrom0", 7, 0, "*", 7, 255},
        TColourCase{"CtrlR", 3, 5, "\x12", 15, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(ColourKeys, ChangeTheTextColours) {
    const TColourCase& c = GetParam();
    V.TextFg = static_cast<std::uint8_t>(c.Fg);
    V.TextBg = static_cast<std::uint8_t>(c.Bg);
    V.Lines = TTextLines({"text"});
    Press(Typed(c.Keys) + Tab);
    EXPECT_EQ(V.TextFg, c.WantFg);
    EXPECT_EQ(V.TextBg, c.WantBg);
    EXPECT_EQ(CellAt(1, V.WinY).Attr, static_cast<std::uint8_t>(c.WantBg * 16 + c.WantFg));
}

TEST_F(ViewerTest, CtrlRAlsoGoesBackToTheStart) {
    V.Lines = Numbered(100);
    Press(PgDn + Right + CtrlR + Tab);
    EXPECT_EQ(V.TopLine, 0);
    EXPECT_EQ(V.LeftCol, 0);
}

struct TBarCase {
    const char* Name;
    int Count;
    TKeys Keys;
    int ThumbFrom, ThumbTo;  // rows relative to WinY
};

void PrintTo(const TBarCase& c, std::ostream* os) { *os << c.Name; }

class ScrollBar : public ViewerTest, public ::testing::WithParamInterface<TBarCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, ScrollBar,
    ::testing::Values(TBarCase{"OneLine", 1, {}, 0, 15},
                      TBarCase{"HundredLinesAtTheTop", 100, {}, 0, 2},                // size 2.25 -> 2
                      TBarCase{"HundredLinesAtTheEnd", 100, Times(PgDn, 7), 13, 15},  // pos 12.6 -> 13
                      TBarCase{"HalvesGoToEven", 50, PgDn, 4, 8},                     // size 4.5 -> 4, pos 4.5 -> 4
                      TBarCase{"HalfRoundsUpToEven", 30, Down, 0, 8}),                // size 7.5 -> 8, pos 0.5 -> 0
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(ScrollBar, ThumbAndTrackInTheLastColumn) {
    const TBarCase& c = GetParam();
    V.Lines = Numbered(c.Count);
    Press(c.Keys + Tab);
    for (int r = 0; r <= 15; ++r) {
        const TCharInfo cell = CellAt(79, V.WinY + r);
        const bool thumb = r >= c.ThumbFrom && r <= c.ThumbTo;
        const int want = thumb ? 14 * 16 + 4 : (r < 15 ? 4 * 16 + 14 : 7);
        EXPECT_EQ(cell.Attr, want) << "row " << r;
        EXPECT_EQ(cell.Ch, ' ') << "row " << r;
    }
}

TEST_F(ViewerTest, NoBarWhenShowBarIsOff) {
    V.ShowBar = false;
    V.Lines = Numbered(100);
    Press(Tab);
    EXPECT_EQ(CellAt(79, V.WinY).Attr, 7);
}

// Keys before the search, Ctrl+F, the word typed over what the field held,
// the answer, then keys after it and Tab to leave.
TKeys Search(const TKeys& before, const std::string& word, const TKeys& answer, const TKeys& after) {
    return before + CtrlF + CtrlY + Typed(word) + Enter + answer + after + Tab;
}

const TKeys Yes = Typed("y");

class SearchTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        V.Lines = Numbered(100);
        SetLine(40, "Then we Say Hello to all");
    }

    // The highlight's cells: the word as typed on red, where the match is
    // (on the first row unless a row is given).
    void ExpectHighlight(int col, const std::string& word, int row = 0) const {
        const int y = row == 0 ? V.WinY : row;
        EXPECT_EQ(CellText(col, y, static_cast<int>(word.size())), word);
        EXPECT_EQ(CellAttrs(col, y, static_cast<int>(word.size())), std::vector<int>(word.size(), 64 + 7));
    }
    void ExpectNoHighlight() const {
        for (int col = 1; col <= 78; ++col) EXPECT_EQ(CellAt(col, V.WinY).Attr, 7) << "column " << col;
    }
};

TEST_F(SearchTest, FindsSayHelloAndHighlightsTheTypedWord) {
    Press(Search({}, "hello", Yes, {}));
    EXPECT_EQ(V.TopLine, 40);
    EXPECT_EQ(CellText(1, V.WinY, 24), "Then we Say hello to all");
    ExpectHighlight(13, "hello");
    EXPECT_EQ(CellAt(12, V.WinY).Attr, 7);
    EXPECT_EQ(CellAt(18, V.WinY).Attr, 7);
}

// The real Run: the viewer's own keys, then the prompt's text and its
// answer, all from the one key source, in the order typed.
TEST_F(SearchTest, RealRunSharesTheKeySourceWithThePrompt) {
    Run({"\x06",
         "\x19"
         "hello\r",
         "y", "+\t"});
    EXPECT_EQ(V.TopLine, 40);
    EXPECT_EQ(V.TextFg, 8);
    EXPECT_EQ(CellText(13, V.WinY, 5), "hello");
    EXPECT_EQ(CellAt(13, V.WinY).Attr, 64 + 8);
}

TEST_F(SearchTest, NoMeansNoSearchButKeepsTheWordForCtrlG) {
    Press(Search({}, "hello", Enter, {}));
    EXPECT_EQ(V.TopLine, 0);
    ExpectNoHighlight();

    Press(Search({}, "hello", Enter, CtrlG));
    EXPECT_EQ(V.TopLine, 40);
    ExpectHighlight(13, "hello");
}

// Escape leaves the search prompt, typing or choosing, and keeps the word
// searched for before: Ctrl+G still finds it.
TEST_F(SearchTest, EscapeLeavesThePromptAndKeepsTheEarlierWord) {
    for (const TKeys& escape : {Typed("absent") + Esc, Typed("absent") + Enter + Esc}) {
        Press(Search({}, "hello", Enter, CtrlF + CtrlY + escape));
        EXPECT_EQ(V.TopLine, 0);
        ExpectNoHighlight();
    }
    Press(Search({}, "hello", Enter, CtrlF + Typed("x") + Esc + CtrlG));
    EXPECT_EQ(V.TopLine, 40);
    ExpectHighlight(13, "hello");
}

TEST_F(SearchTest, WithoutAMatchNothingMoves) {
    Press(Search(PgDn, "absent", Yes, {}));
    EXPECT_EQ(V.TopLine, 15);
    ExpectNoHighlight();
}

TEST_F(SearchTest, SearchStartsAtTheFirstRow) {
    SetLine(10, "hello early");
    Press(Search(PgDn, "hello", Yes, {}));  // from line 15: the match at 10 is above
    EXPECT_EQ(V.TopLine, 40);
}

TEST_F(SearchTest, MatchBeyondTheWindowWidthScrollsToIt) {
    SetLine(40, std::string(100, '.') + "hello");
    Press(Search({}, "HELLO", Yes, {}));
    EXPECT_EQ(V.LeftCol, 100);
    ExpectHighlight(1, "HELLO");
}

TEST_F(SearchTest, MovesDropTheHighlightAndColourKeysKeepIt) {
    Press(Search({}, "hello", Yes, Typed("+")));
    EXPECT_EQ(CellText(13, V.WinY, 5), "hello");
    EXPECT_EQ(CellAt(13, V.WinY).Attr, 64 + 8);

    Press(Search({}, "hello", Yes, Down + Up));
    EXPECT_EQ(V.TopLine, 40);
    EXPECT_EQ(CellText(13, V.WinY, 5), "Hello");
    EXPECT_EQ(CellAt(13, V.WinY).Attr, 8);
}

TEST_F(SearchTest, CtrlGWithNoMatchBelowTurnsTheHighlightOff) {
    Press(Search({}, "hello", Yes, CtrlG));
    EXPECT_EQ(V.TopLine, 40);
    ExpectNoHighlight();
}

TEST_F(SearchTest, OnlyMatchOnTheLastLineIsFoundAgainAndAgain) {
    SetLine(40, "Line 40");
    SetLine(99, "the needle");
    Press(Search({}, "needle", Yes, {}));
    EXPECT_EQ(V.TopLine, 84);  // the clamp moves the match down

    Press(Search({}, "needle", Yes, CtrlG + CtrlG + CtrlG));
    EXPECT_EQ(V.TopLine, 84);
    // Still on, and over the match on the last row, not over the first row's line.
    ExpectHighlight(5, "needle", V.WinY + 15);
    EXPECT_EQ(CellText(1, V.WinY, 6), "Line 8");
}

// While the prompt is up its keys are its own; its answer brings the text
// back over it.
TEST_F(SearchTest, KeysGoToThePromptWhileItIsUp) {
    TViewerRun run(Term, V);
    for (const TKey& key : CtrlF + Typed("+") + PgDn + Enter) run.Step(key);
    EXPECT_EQ(CellText(18, 14, 1), "+");
    EXPECT_EQ(V.TextFg, 7);
    EXPECT_EQ(V.TopLine, 0);
    for (const TKey& key : Enter + Tab) run.Step(key);
    EXPECT_TRUE(run.Done);
    EXPECT_EQ(run.SearchWord, TText("+"));
    EXPECT_EQ(Row(11), Shown("Line 11"));  // screen row 14, where the field was
}

// Colour codes before the match take no column on the screen, so the
// highlight covers the word itself on a coloured line.
TEST_F(SearchTest, ColourCodesBeforeTheMatchTakeNoColumn) {
    SetLine(40, "|14Then|07 we |10Say|07 Hello to all");
    Press(Search({}, "hello", Yes, {}));
    EXPECT_EQ(V.TopLine, 40);
    ExpectHighlight(13, "hello");
    EXPECT_EQ(CellText(1, V.WinY, 12), "Then we Say ");
}

// A match is brought into view and lit where it is drawn, whatever codes
// stand before it: 70 dots after a code put "hello" in columns 71-75; 100
// put it beyond the window, which then starts at it.
TEST_F(SearchTest, MatchesAfterCodesAreLitWhereTheyAreDrawn) {
    SetLine(40, "|14" + Repeat('.', 70) + "|07hello");
    Press(Search({}, "hello", Yes, {}));
    EXPECT_EQ(V.LeftCol, 0);
    ExpectHighlight(71, "hello");

    SetLine(40, "|14" + Repeat('.', 100) + "|07hello|14 after");
    Press(Search({}, "hello", Yes, {}));
    EXPECT_EQ(V.LeftCol, 100);
    ExpectHighlight(1, "hello");
    EXPECT_EQ(CellText(6, V.WinY, 6), " after");
    EXPECT_EQ(CellAt(7, V.WinY).Attr, 14);
}

TEST_F(SearchTest, CtrlYForgetsTheWord) {
    Press(Search({}, "hello", Yes, CtrlY + Up + CtrlG));
    EXPECT_EQ(V.TopLine, 39);
}

// ---- Searching as the word is typed, and by pattern ----

class TypedSearch : public SearchTest {
protected:
    std::string ScreenText() const {
        std::string all;
        for (int row = 1; row <= 25; ++row) all += CellText(1, row, 80) + "\n";
        return all;
    }

    // Whether screen rows from..to hold text somewhere.
    bool RowsHold(int from, int to, const std::string& text) const {
        for (int row = from; row <= to; ++row)
            if (CellText(1, row, 80).find(text) != std::string::npos) return true;
        return false;
    }
    bool StatusSays(const std::string& text) const {
        const int row = V.WinY + V.WinHeight;
        return RowsHold(row, row, text);
    }
};

// Each letter typed goes to the first match from where the reader was and
// lights it, under the prompt, which stays whole; Escape goes back there
// with nothing lit, NO too, and YES keeps the last one found.
TEST_F(TypedSearch, EachLetterTypedFindsAndLightsTheFirstMatchAtOnce) {
    SetLine(20, "a help line");
    for (const TKeys& answer : {Esc, Enter + Typed("n"), Enter + Yes}) {
        V.TopLine = 2;
        TViewerRun run(Term, V);
        for (const TKey& key : CtrlF + CtrlY + Typed("hel")) run.Step(key);
        EXPECT_EQ(V.TopLine, 20);
        ExpectHighlight(3, "hel");
        EXPECT_TRUE(RowsHold(12, 17, "Enter word to find:")) << "the prompt is drawn over";
        EXPECT_TRUE(StatusSays("match 1 of 2"));
        for (const TKey& key : Typed("lo")) run.Step(key);
        EXPECT_EQ(V.TopLine, 40);
        ExpectHighlight(13, "hello");
        for (const TKey& key : Typed("x")) run.Step(key);
        EXPECT_EQ(V.TopLine, 2) << "not found: back where the reader was";
        EXPECT_TRUE(StatusSays("not found"));
        for (const TKey& key : Backspace + answer) run.Step(key);
        if (answer == Enter + Yes) {
            EXPECT_EQ(V.TopLine, 40);
            ExpectHighlight(13, "hello");
        } else {
            EXPECT_EQ(V.TopLine, 2);
            ExpectNoHighlight();
        }
    }
}

TEST_F(TypedSearch, APatternFindsWhatItDescribesAndShowsTheTextsOwnLetters) {
    Press(CtrlP + CtrlY + Typed("sa[xy]\\s+h.L+o") + Enter + Yes + Tab);
    EXPECT_EQ(V.TopLine, 40);
    ExpectHighlight(9, "Say Hello");
}

// A pattern the matcher refuses says why, as it is typed and after Enter,
// and finds nothing; one that matches only empty text finds nothing too.
TEST_F(TypedSearch, ABadPatternSaysWhatIsWrong) {
    const struct {
        const char* Pattern;
        const char* Message;
    } cases[] = {
        {"say (hel", "bad pattern: mismatched '(' and ')'"},
        {"[a-", "bad pattern: invalid end of '[x-x]' range"},
        {"a{2,1}", "bad pattern: invalid range in '{}'"},
        {"\\", "bad pattern: invalid escape at end"},
        {"q*", "not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        V.TopLine = 0;
        TViewerRun run(Term, V);
        for (const TKey& key : CtrlP + CtrlY + Typed(c.Pattern)) run.Step(key);
        EXPECT_TRUE(StatusSays(c.Message)) << ScreenText();
        for (const TKey& key : Enter + Yes) run.Step(key);
        EXPECT_EQ(V.TopLine, 0);
        EXPECT_TRUE(StatusSays(c.Message)) << ScreenText();
    }
}

// The next run of the viewer searches again for the kept pattern as a pattern.
TEST_F(TypedSearch, AKeptPatternStaysAPattern) {
    TText kept;
    bool keptIsPattern = false;
    V.KeptSearch = &kept;
    V.KeptSearchIsPattern = &keptIsPattern;
    Press(CtrlP + CtrlY + Typed("h.llo") + Enter + Yes + Tab);
    EXPECT_TRUE(keptIsPattern);
    V.TopLine = 0;
    Press(CtrlG + Tab);
    EXPECT_EQ(V.TopLine, 40);
}

// ---- Searching as a pager does ----

struct TPagerCase {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Word;
    TKeys Before;  // before Ctrl+F
    TKeys After;   // after the search's answer
    int TopLine;
    int Row;             // the row (from 0) whose cells are checked
    std::string Cells;   // C: the current match (red), o: another match (brown), .: plain
    std::string Status;  // the message on the window's last row, or empty
};

void PrintTo(const TPagerCase& c, std::ostream* os) { *os << c.Name; }

class PagerSearch : public ViewerTest, public ::testing::WithParamInterface<TPagerCase> {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        V.WinWidth = 40;
        V.WinHeight = 4;
    }
};

std::vector<std::string> WithLines(int count, std::vector<std::pair<int, std::string>> set) {
    std::vector<std::string> lines = Numbered(count);
    for (auto& [at, text] : set) lines[static_cast<std::size_t>(at)] = text;
    return lines;
}

const TKeys KeyN = Typed("n");
const TKeys KeyShiftN = Typed("N");

INSTANTIATE_TEST_SUITE_P(
    Table, PagerSearch,
    ::testing::Values(
        TPagerCase{"SeveralPerLineAnyCase",
                   WithLines(20, {{3, "a cat, a Cat and a CAT"}}),
                   "cat",
                   {},
                   {},
                   3,
                   0,
                   "..CCC....ooo.......ooo.",
                   "match 1 of 3"},
        TPagerCase{"NextOnTheSameLine",
                   WithLines(20, {{3, "a cat, a Cat and a CAT"}}),
                   "cat",
                   {},
                   KeyN,
                   3,
                   0,
                   "..ooo....CCC.......ooo.",
                   "match 2 of 3"},
        TPagerCase{"Overlapping", WithLines(20, {{2, "xaaaax"}}), "aa", {}, KeyN, 2, 0, ".oCCo..", "match 2 of 3"},
        TPagerCase{"AcrossPipeCodes",
                   WithLines(20, {{2, "he|14ll|07o so |12hel|07lo"}}),
                   "hello",
                   {},
                   {},
                   2,
                   0,
                   "CCCCC....ooooo.",
                   "match 1 of 2"},
        TPagerCase{"WordWithACodeInIt",
                   WithLines(20, {{2, "say hello"}}),
                   "hel|10lo",
                   {},
                   {},
                   2,
                   0,
                   "....CCCCC.",
                   "match 1 of 1"},
        TPagerCase{"None", WithLines(20, {}), "zebra", Down, {}, 1, 0, "......", "not found"},
        TPagerCase{"AtTheLastLine",
                   WithLines(20, {{19, "end of the cat"}}),
                   "cat",
                   {},
                   {},
                   15,
                   4,
                   "...........CCC.",
                   "match 1 of 1"},
        TPagerCase{"WrapsToTheTop",
                   WithLines(20, {{2, "cat one"}, {9, "cat two"}}),
                   "cat",
                   {},
                   KeyN + KeyN,
                   2,
                   0,
                   "CCC....",
                   "match 1 of 2, from the top"},
        TPagerCase{"WrapsToTheBottom",
                   WithLines(20, {{2, "cat one"}, {9, "cat two"}}),
                   "cat",
                   {},
                   KeyShiftN,
                   9,
                   0,
                   "CCC....",
                   "match 2 of 2, from the bottom"},
        TPagerCase{"BackOnTheSameLine",
                   WithLines(20, {{3, "a cat, a Cat"}}),
                   "cat",
                   {},
                   KeyN + KeyShiftN,
                   3,
                   0,
                   "..CCC....ooo.",
                   "match 1 of 2"},
        // After a move the next match is looked for from the first row shown.
        TPagerCase{"NextAfterAMoveStartsAtTheFirstRow",
                   WithLines(20, {{2, "cat one"}, {7, "cat two"}}),
                   "cat",
                   {},
                   Times(Down, 3) + KeyN,
                   7,
                   0,
                   "CCC....",
                   "match 2 of 2"},
        TPagerCase{"PreviousAfterAMoveIsAboveTheFirstRow",
                   WithLines(20, {{2, "cat one"}, {7, "cat two"}, {12, "cat three"}}),
                   "cat",
                   {},
                   Times(Down, 10) + KeyShiftN,
                   7,
                   0,
                   "CCC....",
                   "match 2 of 3"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(PagerSearch, HighlightsEveryMatchShownAndSaysWhichOneIsCurrent) {
    const TPagerCase& c = GetParam();
    V.Lines = c.Lines;
    TViewerRun run(Term, V);
    for (const TKey& key : c.Before + CtrlF + CtrlY + Typed(c.Word) + Enter + Yes + c.After) run.Step(key);
    EXPECT_EQ(V.TopLine, c.TopLine);
    std::string cells;
    for (int col = 1; col <= static_cast<int>(c.Cells.size()); ++col) {
        const int background = CellAt(col, V.WinY + c.Row).Attr >> 4;
        cells += background == 4 ? 'C' : background == 6 ? 'o' : background == 0 ? '.' : '?';
    }
    EXPECT_EQ(cells, c.Cells);
    const std::string last = CellText(V.WinX, V.WinY + V.WinHeight, V.WinWidth - 1);
    EXPECT_NE(last.find(" " + c.Status + " "), std::string::npos) << "last row: " << last;
    EXPECT_EQ(last.substr(last.size() - c.Status.size() - 1), c.Status + " ") << "right-aligned";
}

TEST_F(SearchTest, TheCurrentMatchShowsTheWordAsTypedAndTheOthersTheirOwnLetters) {
    SetLine(40, "Hello and HELLO");
    Press(Search({}, "hello", Yes, {}));
    EXPECT_EQ(CellText(1, V.WinY, 15), "hello and HELLO");
}

TEST_F(SearchTest, TheMessageLastsOneKeyAndBelowTheTextIsBlankedAgain) {
    V.Lines = TTextLines({"one cat", "two"});
    TViewerRun run(Term, V);
    for (const TKey& key : CtrlF + CtrlY + Typed("dog") + Enter + Yes) run.Step(key);
    const int row = V.WinY + V.WinHeight;
    EXPECT_EQ(CellText(79 - 11, row, 11), " not found ");
    run.Step(TKey::Plain('+'));
    EXPECT_EQ(CellText(79 - 11, row, 11), std::string(11, ' '));
    EXPECT_EQ(CellAt(79 - 11, row).Attr, 0);
}

TEST_F(SearchTest, NWithoutAWordDoesNothing) {
    Press(PgDn + KeyN + KeyShiftN + Tab);
    EXPECT_EQ(V.TopLine, 15);
    ExpectNoHighlight();
}

TEST_F(SearchTest, TheKeptWordServesTheNextRunAndCtrlYForgetsIt) {
    TText kept;
    V.KeptSearch = &kept;
    Press(Search({}, "hello", Yes, {}));
    EXPECT_EQ(kept, TText("hello"));

    V.TopLine = 0;
    Press(KeyN + Tab);
    EXPECT_EQ(V.TopLine, 40);
    ExpectHighlight(13, "hello");

    Press(CtrlY + Tab);
    EXPECT_TRUE(kept.Empty());
}

struct TOutsideCase {
    const char* Name;
    int WinX;
    std::string Line;
    TKeys Keys;              // before the search
    int DrawnFrom, DrawnTo;  // columns that get the highlight; 0, 0 for none
};

void PrintTo(const TOutsideCase& c, std::ostream* os) { *os << c.Name; }

class HighlightOutside : public ViewerTest, public ::testing::WithParamInterface<TOutsideCase> {};

INSTANTIATE_TEST_SUITE_P(Table, HighlightOutside,
                         ::testing::Values(
                             // Match at 26 in a 30-column window: its last letter would fall on the bar.
                             TOutsideCase{"OverTheBar", 1, std::string(25, '-') + "hello", {}, 26, 29},
                             // End gives LeftCol -8; the line still shows from its start, and so does the word.
                             TOutsideCase{"NegativeLeftColumn", 1, std::string(18, '-') + "hello", End, 19, 23},
                             // The match starts left of the shown part: only its shown letters are drawn.
                             TOutsideCase{"PartlyScrolledAway", 1, "--hello", Times(Right, 4), 1, 3},
                             // LeftCol 10 and a match at 3: columns 12-16, left of the window at 20.
                             TOutsideCase{"LeftOfTheWindow", 20, "--hello", Times(Right, 10), 0, 0},
                             // The same at WinX 1: columns -7 to -3, which must not wrap to the screen's edge.
                             TOutsideCase{"LeftOfTheScreen", 1, "--hello", Times(Right, 10), 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(HighlightOutside, CellsOutsideTheWindowAreNotDrawn) {
    const TOutsideCase& c = GetParam();
    FillScreen('x');
    V.WinX = static_cast<std::uint8_t>(c.WinX);
    V.WinWidth = 30;
    V.WinHeight = 4;
    V.Lines = TTextLines({c.Line});
    Press(Search(c.Keys, "hello", Yes, {}));

    const int bar = c.WinX + 29;
    for (int col = 1; col <= 80; ++col) {
        const TCharInfo cell = CellAt(col, V.WinY);
        if (col < c.WinX || col > bar) {
            EXPECT_EQ(cell.Ch, 'x') << "column " << col;
            EXPECT_EQ(cell.Attr, 7) << "column " << col;
        } else if (col == bar) {
            EXPECT_EQ(cell.Ch, ' ') << "bar column";
            EXPECT_NE(cell.Attr, 71) << "bar column";
        } else if (col >= c.DrawnFrom && col <= c.DrawnTo) {
            EXPECT_EQ(cell.Attr, 71) << "column " << col;
        } else {
            EXPECT_NE(cell.Attr, 71) << "column " << col;
        }
    }
}

class SaveTest : public ViewerTest {
protected:
    TWorkDir Dir;

    void SetUp() override {
        ViewerTest::SetUp();
        V.WinHeight = 4;  // the prompt area (rows 12-16) stays clear of the text
        V.Lines = TTextLines({"|14first", "second line", "", "last"});
    }

    // Ctrl+S, the name, the answer, then "+" and Tab for the viewer.
    void Save(const std::string& name, const TKeys& answer) {
        Press(CtrlS + Typed(name) + Enter + answer + Typed("+") + Tab);
    }
};

TEST_F(SaveTest, NoSavesNothing) {
    Save("out.txt", Enter);
    EXPECT_TRUE(Dir.Entries().empty());
    EXPECT_EQ(V.TextFg, 8);
}

TEST_F(SaveTest, EmptyNameSavesNothing) {
    Save("", Yes);
    EXPECT_TRUE(Dir.Entries().empty());
    EXPECT_EQ(V.TextFg, 8);
}

TEST_F(SaveTest, YesWritesTheLoadedLinesEachEndedByLineFeed) {
    WriteFile("in.txt", "|14first\r\nsecond line\r\rlast\r\n");
    V.Load("in.txt");
    Save("out.txt", Yes);
    EXPECT_EQ(ReadFile("out.txt"), "|14first\nsecond line\n\nlast\n");
    EXPECT_EQ(Dir.Entries(), (std::set<std::string>{"in.txt", "out.txt"}));  // no file left beside it
    EXPECT_EQ(V.TextFg, 8);                                                  // no message waited for a key
    struct stat st {};
    ASSERT_EQ(stat("out.txt", &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

TEST_F(SaveTest, ReplacingAFileKeepsItsMode) {
    WriteFile("out.txt", std::string(500, 'o'));
    chmod("out.txt", 0640);
    Save("out.txt", Yes);
    EXPECT_EQ(ReadFile("out.txt"), "|14first\nsecond line\n\nlast\n");
    struct stat st {};
    ASSERT_EQ(stat("out.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640);
}

TEST_F(SaveTest, NameWithADirectoryIsRelativeToTheCurrentOne) {
    fs::create_directory("sub");
    Save("sub/out.txt", Yes);
    EXPECT_EQ(ReadFile(Dir.Path + "/sub/out.txt"), "|14first\nsecond line\n\nlast\n");
}

// A served reader's viewer: Ctrl+S opens no prompt and writes nothing; the
// status line (the window's last row, at its right) says why until the next
// key, which then does what it always does.
TEST_F(SaveTest, SavingOffSaysSoOnTheStatusLineAndWritesNothing) {
    V.SaveAllowed = false;
    TViewerRun run(Term, V);
    for (const TKey& key : CtrlS) run.Step(key);
    EXPECT_EQ(CellText(58, 7, 21), " Saving is off here. ");
    EXPECT_EQ(CellAt(58, 7).Attr, 112);
    EXPECT_NE(CellAt(18, 14).Attr, 112) << "no file name prompt";
    for (const TKey& key : Typed("+")) run.Step(key);
    EXPECT_EQ(V.TextFg, 8);
    EXPECT_EQ(CellText(58, 7, 21), Repeat(' ', 21)) << "the message goes with the next key";
    for (const TKey& key : Tab) run.Step(key);
    EXPECT_TRUE(run.Done);
    EXPECT_TRUE(Dir.Entries().empty());
}

// Names longer than the prompt's 49 columns are taken whole: one of 200
// characters, and a path of more than 255 through two directories. The
// field shows the name's end and the mark that more lies to the left.
TEST_F(SaveTest, LongNamesAreSavedWhole) {
    const std::string name200 = std::string(196, 'n') + ".txt";
    const std::string dirA(120, 'a');
    const std::string dirB(120, 'b');
    fs::create_directories(dirA + "/" + dirB);
    const std::string deep = dirA + "/" + dirB + "/" + std::string(60, 'c') + ".txt";
    for (const std::string& name : {name200, deep}) {
        SCOPED_TRACE(name.size());
        TViewerRun run(Term, V);
        for (const TKey& key : CtrlS + Typed(name)) run.Step(key);
        EXPECT_EQ(CellAt(18, 14).Ch, 174) << "the mark for text to the left";
        EXPECT_EQ(CellText(19, 14, 46), name.substr(name.size() - 46));
        EXPECT_EQ(ConCol(Term), 65) << "the cursor one cell in from the field's end";
        for (const TKey& key : Enter + Yes + Tab) run.Step(key);
        EXPECT_TRUE(run.Done);
        EXPECT_EQ(ReadFile(name), "|14first\nsecond line\n\nlast\n");
    }
}

// Escape leaves the file name prompt, and the question after it, with
// nothing saved; the next key is the viewer's again.
TEST_F(SaveTest, EscapeLeavesThePromptWithNothingSaved) {
    for (const TKeys& keys : {Typed("out.txt") + Esc, Typed("out.txt") + Enter + Esc}) {
        V.TextFg = 7;
        Press(CtrlS + keys + Typed("+") + Tab);
        EXPECT_TRUE(Dir.Entries().empty());
        EXPECT_EQ(V.TextFg, 8);
    }
}

// A file without write permission is replaced only after a second YES, to
// the question shown in the prompt's place with the name in its field.
TEST_F(SaveTest, AReadOnlyFileIsReplacedOnlyWhenTheReaderSaysSo) {
    for (const bool agree : {false, true}) {
        WriteFile("out.txt", "keep\n");
        chmod("out.txt", 0444);
        TViewerRun run(Term, V);
        for (const TKey& key : CtrlS + Typed("out.txt") + Enter + Yes) run.Step(key);
        EXPECT_EQ(CellText(18, 13, 34), "The file is read-only. Replace it?");
        EXPECT_EQ(CellText(18, 14, 7), "out.txt");
        EXPECT_EQ(ReadFile("out.txt"), "keep\n") << "nothing replaced before the answer";
        for (const TKey& key : (agree ? Yes : Typed("n")) + Tab) run.Step(key);
        EXPECT_TRUE(run.Done);
        EXPECT_EQ(ReadFile("out.txt"), agree ? "|14first\nsecond line\n\nlast\n" : "keep\n");
        struct stat st {};
        ASSERT_EQ(stat("out.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        fs::remove("out.txt");
    }
}

// The name is typed in code page 437 (130 is e acute) and saved under the
// locale's spelling of it.
TEST_F(SaveTest, TheNameIsSavedInTheLocalesEncoding) {
    const char* was = std::getenv("LC_ALL");
    const std::string saved = was != nullptr ? was : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    Save("caf\x82.txt", Yes);
    if (was != nullptr)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"caf\xc3\xa9.txt"});
}

enum class TBreak { FileOnTheWay, MissingDirectory, TargetIsADirectory, ReadOnlyDirectory, FileTooLarge, NameTooLong };

struct TFailCase {
    const char* Name;
    TBreak How;
    std::string Typed;
    std::string Why;
};

void PrintTo(const TFailCase& c, std::ostream* os) { *os << c.Name; }

class SaveFailure : public SaveTest, public ::testing::WithParamInterface<TFailCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, SaveFailure,
    ::testing::Values(
        TFailCase{"FileOnTheWay", TBreak::FileOnTheWay, "plain/out.txt", std::strerror(ENOTDIR)},
        TFailCase{"MissingDirectory", TBreak::MissingDirectory, "missing/out.txt", std::strerror(ENOENT)},
        TFailCase{"TargetIsADirectory", TBreak::TargetIsADirectory, "sub", "It is a directory, not a file."},
        TFailCase{"ReadOnlyDirectory", TBreak::ReadOnlyDirectory, "locked/out.txt", std::strerror(EACCES)},
        TFailCase{"FileTooLarge", TBreak::FileTooLarge, "out.txt", std::strerror(EFBIG)},
        TFailCase{"NameTooLong", TBreak::NameTooLong, std::string(300, 'n'), std::strerror(ENAMETOOLONG)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(SaveFailure, ShowsWhyKeepsWhatWasThereAndWaitsForAKey) {
    const TFailCase& c = GetParam();
    switch (c.How) {
    case TBreak::FileOnTheWay: WriteFile("plain", "keep\n"); break;
    case TBreak::MissingDirectory: break;
    case TBreak::TargetIsADirectory: fs::create_directory("sub"); break;
    case TBreak::ReadOnlyDirectory:
        fs::create_directory("locked");
        WriteFile("locked/out.txt", "keep\n");
        chmod("locked", 0555);
        break;
    case TBreak::FileTooLarge: WriteFile("out.txt", "keep\n"); break;
    case TBreak::NameTooLong: break;
    }
    V.Lines = std::vector<std::string>(100, "a line long enough to pass the limit");
    const std::set<std::string> before = Dir.Entries();
    {
        std::optional<TWithoutPrivileges> user;
        if (c.How == TBreak::ReadOnlyDirectory) user.emplace();
        std::optional<TFileSizeLimit> limit;
        if (c.How == TBreak::FileTooLarge) limit.emplace(10);
        Save(c.Typed, Yes);
    }

    EXPECT_EQ(Dir.Entries(), before);
    for (const char* kept : {"plain", "locked/out.txt", "out.txt"})
        if (fs::exists(kept)) {
            EXPECT_EQ(ReadFile(kept), "keep\n") << kept;
        }
    // Two rows inside the prompt frame (columns 18-66): what failed, and why.
    const std::string what = ("Could not save " + c.Typed + ":").substr(0, 49);
    const std::string why = c.Why.substr(0, 49);
    EXPECT_EQ(CellText(18, 13, 49), what + Repeat(' ', 49 - static_cast<int>(what.size())));
    EXPECT_EQ(CellText(18, 14, 49), why + Repeat(' ', 49 - static_cast<int>(why.size())));
    EXPECT_EQ(CellAt(18, 13).Attr, 127);
    EXPECT_EQ(CellAt(18, 14).Attr, 112);
    EXPECT_EQ(CellAt(67, 13).Ch, 220) << "the message stays inside the frame";
    EXPECT_EQ(CellAt(67, 14).Ch, 219) << "the message stays inside the frame";
    EXPECT_EQ(V.TextFg, 7);  // the "+" went to the message's key wait
    chmod("locked", 0755);
}

TEST_F(ViewerTest, HelpWindowShowsTheKeysAndTakesOneKey) {
    FillScreen('x');
    V.WinY = 1;
    V.WinWidth = 80;
    V.WinHeight = 20;
    V.Lines = TTextLines({"only line"});  // rows below it are not redrawn, so the window stays
    Press(F1 + Typed("+") + Tab);

    EXPECT_EQ(V.TextFg, 7);                          // the "+" closed the help window
    EXPECT_EQ(CellText(6, 3, 66), Repeat(220, 66));  // DrawWindow (6, 3, 70, 15, 0)
    EXPECT_EQ(CellText(6, 15, 66), Repeat(223, 66));
    EXPECT_EQ(CellText(8, 4, 4), "Help");
    EXPECT_EQ(CellAt(8, 4).Attr, 31);
    const char* lines[] = {"+-       : Change Font Color", "/*       : Change Background Color",
                           "CTRL + R : Resets Viewer",     "CTRL + F : Search",
                           "CTRL + G : Repeat Search",     "CTRL + S : Save file to disk"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(CellText(10, 6 + i, static_cast<int>(std::strlen(lines[i]))), lines[i]);
        EXPECT_EQ(CellAt(10, 6 + i).Attr, 112);
    }
    EXPECT_EQ(CellText(10, 13, 16), "Press any key...");
}

TEST_F(ViewerTest, HelpWindowListsThePagerKeysBesideTheOthers) {
    V.WinY = 1;
    V.WinWidth = 80;
    V.WinHeight = 20;
    V.Lines = TTextLines({"only line"});
    for (bool neighbours : {false, true}) {
        V.NeighbourKeys = neighbours;
        FillScreen('x');
        TViewerRun run(Term, V);
        run.Step(F1.front());
        EXPECT_EQ(CellText(46, 6, 21), "n N : Next/Prev Match");
        EXPECT_EQ(CellText(46, 7, 14), "c   : Contents");
        EXPECT_EQ(CellAt(46, 6).Attr, 112);
        EXPECT_EQ(CellText(46, 8, 20) == "] [ : Next/Prev Text", neighbours);
        EXPECT_EQ(CellText(46, 9, 23), "< ^Home : Start of Text");
        EXPECT_EQ(CellText(46, 10, 21), "> ^End  : End of Text");
        EXPECT_EQ(CellText(10, 6, 28), "+-       : Change Font Color") << "the first column stays";
    }
}

// Any whole key closes the help window; an extended key's scan code is not
// taken for a key of its own afterwards (Alt+E's is the code of Ctrl+R).
TEST_F(ViewerTest, AnExtendedKeyClosesTheHelpWindowWhole) {
    V.Lines = Numbered(100);
    Press(PgDn + F1 + test_support::Ext(18) + Tab);
    EXPECT_EQ(V.TopLine, 15);
    EXPECT_EQ(V.TextFg, 7);
    EXPECT_EQ(Row(0), Shown("Line 15"));
}

// Full-screen mode covers the page around the window; leaving it brings the
// page back (the header art, here a line above the window and one below)
// and the text in its own window.
TEST_F(ViewerTest, F10TogglesFullScreenAndBackWithThePageAround) {
    V.WinX = 5;
    V.WinWidth = 40;
    V.WinHeight = 10;
    V.Lines = Numbered(100);
    ConWriteAt(Term, 1, 1, 14, "the header above");
    ConWriteAt(Term, 1, 20, 14, "the key bar below");
    Press(F10 + Tab);
    EXPECT_TRUE(V.FullScreen);
    EXPECT_EQ(V.WinX, 1);
    EXPECT_EQ(V.WinY, 1);
    EXPECT_EQ(V.WinWidth, Term.TermCols);
    EXPECT_EQ(V.WinHeight, Term.TermRows);
    EXPECT_EQ(CellText(1, 1, 79), Shown("Line 0", 79));
    EXPECT_EQ(CellText(1, 24, 79), Shown("Line 23", 79));
    EXPECT_EQ(CellText(1, 25, 79), Shown("Line 25", 79));  // row 26 of the window lands on row 25

    Press(F10 + Tab);
    EXPECT_FALSE(V.FullScreen);
    EXPECT_EQ(V.WinX, 5);
    EXPECT_EQ(V.WinY, 3);
    EXPECT_EQ(V.WinWidth, 40);
    EXPECT_EQ(V.WinHeight, 10);
    EXPECT_EQ(V.SavedScreen, nullptr);
    EXPECT_EQ(CellText(1, 1, 16), "the header above");
    EXPECT_EQ(CellText(1, 20, 17), "the key bar below");
    EXPECT_EQ(CellText(5, 3, 40), Shown("Line 0", 40));
}

struct TExitCase {
    const char* Name;
    std::string Key;
};

void PrintTo(const TExitCase& c, std::ostream* os) { *os << c.Name; }

class ExitKeys : public ViewerTest, public ::testing::WithParamInterface<TExitCase> {};

INSTANTIATE_TEST_SUITE_P(Table, ExitKeys,
                         ::testing::Values(TExitCase{"Tab", "\t"}, TExitCase{"Enter", "\r"},
                                           TExitCase{"Escape", "\x1b"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(ExitKeys, LeaveTheViewer) {
    V.Lines = TTextLines({"text"});
    SendKeys("+" + GetParam().Key);
    V.Run(Term);
    EXPECT_EQ(V.TextFg, 8);
}

// ---- Contents ----

struct THeadingCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::pair<int, std::string>> Headings;
};

void PrintTo(const THeadingCase& c, std::ostream* os) { *os << c.Name; }

class Headings : public ::testing::TestWithParam<THeadingCase> {};

const std::string Rule = "|08" + std::string(40, '-');

INSTANTIATE_TEST_SUITE_P(
    Table, Headings,
    ::testing::Values(THeadingCase{"TitleBylineAndSections",
                                   {"|15The title", "|08by |11someone", Rule, "", "text", "", "|15first part", Rule,
                                    "more", "", "  |15second part  ", Rule},
                                   {{0, "The title"}, {6, "first part"}, {10, "second part"}}},
                      // A line before a rule that goes on from the line above is no heading.
                      THeadingCase{"NoteRunningIntoARule",
                                   {"title", "", "a note that", "goes on", Rule, "", "part", Rule},
                                   {{0, "title"}, {6, "part"}}},
                      THeadingCase{"OtherRules",
                                   {"title", "", "equals", "==========", "", "box", std::string(12, '\xC4'), "",
                                    "short rule", "-----", "", "mixed", "--- x ---- ---"},
                                   {{0, "title"}, {2, "equals"}, {5, "box"}}},
                      THeadingCase{"BlankStart", {"", "  ", "title", "", "part", Rule}, {{2, "title"}, {4, "part"}}},
                      THeadingCase{"NoText", {"", ""}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(Headings, AreTheTitleAndTheLinesAboveRules) {
    std::vector<std::pair<int, std::string>> found;
    for (const THeading& h : FindHeadings(GetParam().Lines)) found.emplace_back(h.Line, h.Text);
    EXPECT_EQ(found, GetParam().Headings);
}

class ContentsTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        V.Lines = Numbered(100);
        SetLine(0, "|15A title");
        for (int at : {20, 50, 80}) {
            SetLine(static_cast<std::size_t>(at - 1), "");
            SetLine(static_cast<std::size_t>(at), "|15part " + std::to_string(at));
            SetLine(static_cast<std::size_t>(at + 1), Rule);
        }
    }
    // The list's row showing `text`, or 0.
    int ListRow(const std::string& text) const {
        for (int row = V.WinY; row <= V.WinY + V.WinHeight; ++row)
            if (CellText(1, row, 79).find(text) != std::string::npos) return row;
        return 0;
    }
};

TEST_F(ContentsTest, CListsTheHeadingsAndEnterGoesToOne) {
    TViewerRun run(Term, V);
    for (const TKey& key : PgDn + PgDn + Typed("c")) run.Step(key);  // line 30: in "part 20"
    ASSERT_EQ(run.Mode, TViewerRun::TMode::Contents);
    for (const char* heading : {"A title", "part 20", "part 50", "part 80"})
        EXPECT_NE(ListRow(heading), 0) << heading << " not listed";
    const int row = ListRow("part 20");
    EXPECT_EQ(CellAt(CellText(1, row, 79).find("part 20") + 1, row).Attr, 0x1F) << "the current section is highlighted";
    for (const TKey& key : Down + Enter) run.Step(key);
    EXPECT_EQ(run.Mode, TViewerRun::TMode::Reading);
    EXPECT_EQ(V.TopLine, 50);
    EXPECT_EQ(Row(0), Shown("part 50"));
    EXPECT_EQ(ListRow("part 80"), 0) << "the list is gone";
    run.Step(Tab.front());
    EXPECT_TRUE(run.Done);
}

TEST_F(ContentsTest, EscapeGoesBackToWhereTheReaderWas) {
    Press(PgDn + Typed("c") + End + Esc + Tab);
    EXPECT_EQ(V.TopLine, 15);
    EXPECT_EQ(Row(0), Shown("Line 15"));
}

TEST_F(ContentsTest, QuickSearchInTheListFindsAHeading) {
    Press(Typed("c") + Typed("80") + Enter + Tab);
    EXPECT_EQ(V.TopLine, 80);
}

TEST_F(ContentsTest, ATextWithoutHeadingsSaysSo) {
    V.Lines = Numbered(100);
    TViewerRun run(Term, V);
    run.Step(Typed("c").front());
    EXPECT_EQ(run.Mode, TViewerRun::TMode::Reading);
    EXPECT_NE(CellText(1, V.WinY + V.WinHeight, 79).find(" no headings "), std::string::npos);
}

TEST_F(ViewerTest, BracketsLeaveForANeighbourOnlyWhenTheViewerIsToldSo) {
    V.Lines = Numbered(100);
    Press(Typed("]") + Typed("[") + PgDn + Tab);
    EXPECT_EQ(V.Leave, 0);
    EXPECT_EQ(V.TopLine, 15) << "the brackets did nothing";

    V.NeighbourKeys = true;
    const struct {
        TKeys Keys;
        std::int32_t Leave;
    } cases[] = {{Typed("]"), 1}, {Typed("["), -1}, {Esc, 0}, {PgDn + Typed("]"), 1}, {Tab, 0}};
    for (const auto& c : cases) {
        Press(c.Keys);
        EXPECT_EQ(V.Leave, c.Leave);
    }
}

TEST_F(ViewerTest, EmptyTextClearsTheWindowAndReturns) {
    FillScreen('x');
    V.Lines = TTextLines();
    V.Run(Term);  // no keys: it must not wait for one
    EXPECT_EQ(CellText(1, 3, 79), Repeat(' ', 79));
    EXPECT_EQ(CellAt(1, 3).Attr, 0);
    EXPECT_EQ(CellAt(1, 18).Attr, 0);
    EXPECT_EQ(CellAt(80, 3).Ch, 'x');
    EXPECT_EQ(CellAt(1, 19).Ch, 'x');
}

struct TLoadCase {
    const char* Name;
    std::string Data;
    std::vector<std::string> Lines;
};

void PrintTo(const TLoadCase& c, std::ostream* os) { *os << c.Name; }

class LoadLines : public ::testing::TestWithParam<TLoadCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, LoadLines,
    ::testing::Values(TLoadCase{"LF", "a\nb\nc", {"a", "b", "c"}}, TLoadCase{"CR", "a\rb\rc", {"a", "b", "c"}},
                      TLoadCase{"CRLF", "a\r\nb\r\nc", {"a", "b", "c"}},
                      TLoadCase{"Mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}}, TLoadCase{"TrailingLF", "a\n", {"a"}},
                      TLoadCase{"TrailingCR", "a\r", {"a"}}, TLoadCase{"TrailingCRLF", "a\r\n", {"a"}},
                      TLoadCase{"EmptyLines", "a\n\nb\r\rc", {"a", "", "b", "", "c"}},
                      TLoadCase{"LFThenCR", "a\n\rb", {"a", "", "b"}}, TLoadCase{"OnlyALineEnd", "\r\n", {""}},
                      TLoadCase{"EmptyFile", "", {}}, TLoadCase{"PipeCodesKept", "|14Hi|07\n", {"|14Hi|07"}},
                      TLoadCase{"LongLineWhole", std::string(300, 'z'), {std::string(300, 'z')}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(LoadLines, SplitsAtEveryKindOfLineEnd) {
    TWorkDir dir;
    WriteFile("in.txt", GetParam().Data);
    TTextViewer v;
    v.TopLine = 5;
    v.LeftCol = 7;
    v.Load("in.txt");
    EXPECT_EQ(LinesOf(v.Lines), GetParam().Lines);
    EXPECT_EQ(v.TopLine, 0);
    EXPECT_EQ(v.LeftCol, 0);
}

// Handed the sealed copy of a text, the viewer shows what was written
// whatever the file became on disk.
TEST(ViewerLoad, ShowsTheSealedCopyItIsHanded) {
    TWorkDir dir;
    const std::string written = "as written\nsecond\n";
    TSealedCopies copies;
    copies.Keep("in.txt", written.data(), written.size());
    WriteFile("in.txt", "planted\n");
    TTextViewer v;
    v.Load(copies.OpenForReading("in.txt"));
    EXPECT_EQ(LinesOf(v.Lines), (std::vector<std::string>{"as written", "second"}));
}

enum class TUnreadable { Missing, Directory, NoReadPermission, ReadError };

struct TUnreadableCase {
    const char* Name;
    TUnreadable Kind;
};

void PrintTo(const TUnreadableCase& c, std::ostream* os) { *os << c.Name; }

class LoadUnreadable : public ::testing::TestWithParam<TUnreadableCase> {};

INSTANTIATE_TEST_SUITE_P(Table, LoadUnreadable,
                         ::testing::Values(TUnreadableCase{"Missing", TUnreadable::Missing},
                                           TUnreadableCase{"Directory", TUnreadable::Directory},
                                           TUnreadableCase{"NoReadPermission", TUnreadable::NoReadPermission},
                                           TUnreadableCase{"ReadError", TUnreadable::ReadError}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(LoadUnreadable, GivesOneBlankLine) {
    TWorkDir dir;
    std::string path = "in.txt";
    switch (GetParam().Kind) {
    case TUnreadable::Missing: break;
    case TUnreadable::Directory: fs::create_directory(path); break;
    case TUnreadable::NoReadPermission:
        WriteFile(path, "secret\n");
        chmod(path.c_str(), 0);
        break;
    case TUnreadable::ReadError: path = "/proc/self/mem"; break;  // opens, but reading address 0 fails
    }
    TTextViewer v;
    v.Lines = TTextLines({"old"});
    {
        std::optional<TWithoutPrivileges> user;
        if (GetParam().Kind == TUnreadable::NoReadPermission) user.emplace();
        v.Load(path);
    }
    EXPECT_EQ(LinesOf(v.Lines), std::vector<std::string>{" "});
}

// A text far longer than a load or a search takes at once. Loaded from a
// file it is read, indexed and searched a piece at a time; once the work
// between keys is done, every key must leave the screen as the same lines
// held whole in memory do.
class LongText : public ViewerTest {
protected:
    TWorkDir Dir;
    std::vector<std::string> Text;

    void SetUp() override {
        ViewerTest::SetUp();
        for (int i = 0; i < 60000; ++i) {
            std::string line = "|07Line " + std::to_string(i) + std::string(40, '.');
            if (i % 5000 == 4321) line += " the Nee|14dle";
            if (i == 33333) line += std::string(300, '-') + "needle";
            Text.push_back(line);
        }
        std::string data;
        for (const std::string& line : Text) data += line + "\r\n";
        WriteFile("long.txt", data);
    }

    // Each key's screen after the work between keys, a row at a time.
    std::vector<std::string> Screens(bool fromFile, const TKeys& keys) {
        if (fromFile)
            V.Load("long.txt");
        else
            V.Lines = Text;
        V.TopLine = 0;
        V.LeftCol = 0;
        FillScreen(' ');
        std::vector<std::string> screens;
        TViewerRun run(Term, V);
        for (const TKey& key : keys) {
            run.Step(key);
            run.Idle();
            for (int row = 1; row <= 25; ++row) {
                std::string cells = CellText(1, row, 80);
                for (int col = 1; col <= 80; ++col) cells += static_cast<char>(CellAt(col, row).Attr);
                screens.push_back(cells);
            }
        }
        return screens;
    }

    std::string StatusRow() const { return CellText(1, V.WinY + V.WinHeight, 79); }
};

TEST_F(LongText, FromAFileShowsWhatTheLinesInMemoryShow) {
    const TKeys keys = Times(PgDn, 3) + CtrlF + CtrlY + Typed("needle") + Enter + Yes + KeyN + KeyN + KeyShiftN +
                       Times(Typed("n"), 7) + Typed("N") + CtrlG + Typed("c") + End + Home + Times(PgUp, 2);
    const std::vector<std::string> fromFile = Screens(true, keys);
    const std::vector<std::string> inMemory = Screens(false, keys);
    ASSERT_EQ(fromFile.size(), inMemory.size());
    for (std::size_t i = 0; i < fromFile.size(); ++i)
        ASSERT_EQ(fromFile[i], inMemory[i]) << "after key " << i / 25 << ", row " << i % 25 + 1;
}

// The first match's number shows at once; the total follows when the scan
// is done, also for a search that starts far down the text.
TEST_F(LongText, MatchNumberFirstThenTheTotal) {
    V.Load("long.txt");
    V.TopLine = 10000;
    TViewerRun run(Term, V);
    for (const TKey& key : CtrlF + CtrlY + Typed("needle") + Enter + Yes) run.Step(key);
    EXPECT_EQ(V.TopLine, 14321);
    EXPECT_EQ(run.Pager.Scanned, 14321u + V.WinHeight + 1) << "nothing below the rows shown looked at before they show";
    EXPECT_NE(StatusRow().find(" match 3 "), std::string::npos) << StatusRow();
    EXPECT_EQ(StatusRow().find(" of "), std::string::npos) << StatusRow();
    run.Idle();
    EXPECT_NE(StatusRow().find(" match 3 of 13 "), std::string::npos) << StatusRow();
}

// The end of a text far longer than the open indexes: Ctrl+End (or ">")
// reads its last lines back from the end, and the rows show them before the
// index has reached them; Up and PgUp read further back. Once the work
// between keys has indexed the rest, the rows are the same and the top line
// has its own number; a search from there finds what is below it.
struct TTailCase {
    const char* Name;
    int Count;                // lines
    std::string LastLine;     // the text's last line, "needle" in it
    const char* End;          // what follows every line: "\n", "\r\n"
    bool FinalEnd;            // the last line is followed by it too
    TKeys ToEnd;
};

void PrintTo(const TTailCase& c, std::ostream* os) { *os << c.Name; }

class TextTail : public ViewerTest, public ::testing::WithParamInterface<TTailCase> {
protected:
    TWorkDir Dir;
    std::vector<std::string> Text;

    void SetUp() override {
        ViewerTest::SetUp();
        const TTailCase& c = GetParam();
        std::string data;
        for (int i = 0; i < c.Count; ++i) {
            Text.push_back(i + 1 == c.Count ? c.LastLine : "Line " + std::to_string(i) + " " + std::string(50, '.'));
            data += Text.back();
            if (i + 1 < c.Count || c.FinalEnd) data += c.End;
        }
        WriteFile("tail.txt", data);
        V.Load("tail.txt");
    }

    // The rows show the text from line `top` on, as far as it goes (the
    // last row holds the search's message).
    void ExpectRowsFrom(int top, bool lastRow = true) const {
        for (int k = 0; k < V.WinHeight + (lastRow ? 1 : 0) && top + k < GetParam().Count; ++k)
            ASSERT_EQ(Row(k), Shown(Text[static_cast<std::size_t>(top + k)].substr(0, 78))) << "row " << k;
    }

    int ThumbTop() const {
        for (int r = 0; r <= V.WinHeight; ++r)
            if (CellAt(79, V.WinY + r).Attr == V.BarFg * 16 + V.BarBg) return r;
        return -1;
    }
};

INSTANTIATE_TEST_SUITE_P(
    Table, TextTail,
    ::testing::Values(TTailCase{"FinalLineFeed", 9000, "the needle ends it", "\n", true, CtrlEnd},
                      TTailCase{"NoFinalLineEnd", 9000, "the needle ends it", "\n", false, Typed(">")},
                      TTailCase{"CrLf", 9000, "the needle ends it", "\r\n", true, CtrlEnd},
                      TTailCase{"ShorterThanTheWindow", 6, "the needle ends it", "\n", true, CtrlEnd},
                      TTailCase{"LastLineWiderThanTheWindow", 9000, "the needle " + std::string(300, '~'), "\r\n",
                                false, CtrlEnd}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(TextTail, EndReadsBackFromTheEndAndSettlesWhenIndexed) {
    const TTailCase& c = GetParam();
    const bool longText = c.Count > V.WinHeight + 1;
    const int lastTop = std::max(c.Count - 1 - V.WinHeight, 0);
    TViewerRun run(Term, V);
    for (const TKey& key : c.ToEnd) run.Step(key);
    ExpectRowsFrom(lastTop);
    EXPECT_EQ(V.Lines.Complete(), !longText) << "the end reached without indexing the whole text";
    if (longText) {
        EXPECT_GE(ThumbTop(), V.WinHeight - 1) << "the bar is at the bottom";
    }

    run.Step(TKey::Ext(KeyUp));
    ExpectRowsFrom(std::max(lastTop - 1, 0));
    run.Step(TKey::Ext(KeyPgUp));
    run.Step(TKey::Ext(KeyPgUp));
    const int top = std::max(lastTop - 1 - 2 * V.WinHeight, 0);
    ExpectRowsFrom(top);
    EXPECT_EQ(V.Lines.Complete(), !longText);
    const int thumb = ThumbTop();

    run.Idle();
    EXPECT_TRUE(V.Lines.Complete());
    EXPECT_EQ(V.TopLine, top) << "the top line has its own number now";
    ExpectRowsFrom(top);
    EXPECT_LE(std::abs(ThumbTop() - thumb), 1) << "the bar moves a row at most as the guess settles";

    for (const TKey& key : CtrlF + CtrlY + Typed("needle") + Enter + Yes) run.Step(key);
    EXPECT_TRUE(run.Highlight);
    EXPECT_EQ(V.TopLine, lastTop) << "the match on the last line, clamped to a full window";
    ExpectRowsFrom(lastTop, false);
}

// A search, the contents or a save from the end first give every line its
// number; Ctrl+Home and "<" go back to the first line.
TEST_P(TextTail, SearchFromTheEndBeforeTheIndexAndBackToTheStart) {
    const TTailCase& c = GetParam();
    const int lastTop = std::max(c.Count - 1 - V.WinHeight, 0);
    TViewerRun run(Term, V);
    for (const TKey& key : c.ToEnd + PgUp + CtrlF + CtrlY + Typed("needle") + Enter + Yes) run.Step(key);
    EXPECT_TRUE(V.Lines.Complete());
    EXPECT_TRUE(run.Highlight);
    EXPECT_EQ(V.TopLine, lastTop);
    ExpectRowsFrom(lastTop, false);
    run.Step(TKey::Ext(KeyCtrlHome, ModCtrl));
    EXPECT_EQ(V.TopLine, 0);
    ExpectRowsFrom(0);
    for (const TKey& key : c.ToEnd + Typed("<")) run.Step(key);
    EXPECT_EQ(V.TopLine, 0);
    ExpectRowsFrom(0);
}

// Leaving at the end gives the place its own number, as reading places keep it.
TEST_P(TextTail, LeavingAtTheEndLeavesTheTopLinesOwnNumber) {
    const TTailCase& c = GetParam();
    Press(c.ToEnd + PgUp + Tab);
    EXPECT_EQ(V.TopLine, std::max(c.Count - 1 - 2 * V.WinHeight, 0));
}

// A window as wide as the screen scrolls the rows it already shows on a move
// of a few lines and draws only the rows moved into: after every key the
// window holds what drawing it whole holds, whatever came before the move
// (a highlight, a message, a colour change, the end of the text).
TEST_F(SearchTest, ScrolledRowsHoldWhatAWholeDrawHolds) {
    V.WinWidth = 80;
    for (int i = 0; i < 100; i += 7) SetLine(static_cast<std::size_t>(i), "|14Line|07 " + std::to_string(i) + " say");
    const struct {
        const char* Name;
        bool Bar;
        TKeys Keys;
    } cases[] = {
        {"DownsAndUps", true, Times(Down, 4) + Times(Up, 3) + Down},
        {"WithoutTheBar", false, Times(Down, 3) + Up},
        {"PageThenLines", true, PgDn + Up + Down + PgUp + Down},
        {"AfterAHighlight", true, CtrlF + CtrlY + Typed("say") + Enter + Yes + Down + KeyN + Up + Down},
        {"AfterAMessage", true, CtrlF + CtrlY + Typed("dog") + Enter + Yes + Down + Down},
        {"AfterAColourKey", true, Down + Typed("+") + Down + Typed("/") + Up},
        {"AtTheEnd", true, Times(PgDn, 7) + Down + Up + Up + Down},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        V.TopLine = 0;
        V.TextFg = 7;
        V.TextBg = 16;
        V.ShowBar = c.Bar;
        TViewerRun run(Term, V);
        for (const TKey& key : c.Keys) {
            run.Step(key);
            if (run.Mode != TViewerRun::TMode::Reading) continue;
            TConsoleImageRec stepped{};
            ConSaveScreen(Term, stepped);
            run.Drawn.Top = -1;
            run.Stale = true;
            run.CatchUp();
            TConsoleImageRec whole{};
            ConSaveScreen(Term, whole);
            for (int row = 0; row < 25; ++row)
                for (int col = 0; col < 80; ++col) {
                    const TCharInfo a = stepped.Rows.Rows[row].Cells[col], b = whole.Rows.Rows[row].Cells[col];
                    ASSERT_TRUE(a.Ch == b.Ch && a.Attr == b.Attr)
                        << "top line " << V.TopLine << ", row " << row + 1 << ", column " << col + 1;
                }
        }
    }
}

}  // namespace
