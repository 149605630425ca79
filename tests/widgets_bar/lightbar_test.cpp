// The lightbar driven a key at a time (TBarRun): keys in, cells of the
// screen's model out. The last group runs the real Run on keys written to
// its terminal's key pipe, for what only the input path shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/console_fixture.h"
#include "tests/support/key_script.h"
#include "tests/widgets_bar/bar_fixture.h"
#include "text/text_helpers.h"

namespace {

using test_support::Mouse;
using test_support::Times;
using test_support::TKeys;
using test_support::Typed;
using ::testing::PrintToString;
using namespace test_support::key;

constexpr std::uint8_t HiAttr = 112;  // "|23|00": black on light grey
constexpr std::uint8_t LoAttr = 7;    // "|07|16"

// What the callbacks saw, in order.
std::vector<std::string> Calls;
// The terminal the callbacks that draw draw on: the running case's.
TTerminal* CaseTerminal = nullptr;

void RecordKey(TKey key, std::int32_t index) {
    Calls.push_back((key.Extended ? "ext " : "key ") + std::to_string(key.Code) + " " + std::to_string(index));
}
void RecordSelect(std::int32_t index) { Calls.push_back("select " + std::to_string(index)); }
// A hotkey handler that draws over the list.
void ScribbleKey(TKey, std::int32_t) { ConWriteAt(*CaseTerminal, 10, 5, 4, "#####"); }

const std::vector<std::string> MainMenuItems = {
    "e d i t o r i a l", "a r t i c l e s", "t u t o r s     ", "a b o u t", "e x i t",
};

// One item in mixed case, with wave attributes that differ from the highlight.
TBar WaveBar() {
    TBar bar;
    bar.Add("xYz");
    bar.HiColor = "|15|16";
    bar.WaveAttrLow = 10;
    bar.WaveAttrHigh = 12;
    return bar;
}

TBar MainMenuBar() {
    TBar bar;
    for (const std::string& item : MainMenuItems) bar.Add(item);
    return bar;
}

class BarSteps : public test_support::ConsoleTest {
protected:
    static constexpr int X = 10;
    static constexpr int Y = 5;
    static constexpr int Width = 12;

    void SetUp() override {
        ConsoleTest::SetUp();
        Calls.clear();
        CaseTerminal = &Term;
    }

    // A run of the list at (X, Y) given the keys in turn; its result. Every
    // key but the last must leave the run going, and the last must end it.
    std::int32_t Press(TBar& bar, const TKeys& keys, int rows, std::int32_t start, int width = Width) {
        TBarRun run(Term, bar, X, Y, width, rows, start);
        for (const TKey& key : keys) {
            EXPECT_FALSE(run.Finish) << "a key after the one that ended the run";
            run.Step(key);
        }
        EXPECT_TRUE(run.Finish);
        return run.Result;
    }

    const TCharInfo& Cell(int col, int row) { return Term.Screen->Cells.Rows[row - 1].Cells[col - 1]; }
    std::string Text(int col, int row, int count) { return CellText(col, row, count); }

    // Rows show items top.. padded to the width, the current one in the
    // highlight attribute; rows past the last item are blank in attribute 7.
    void ExpectWindow(const TBar& bar, int rows, int top, std::uint8_t hi = HiAttr, std::uint8_t lo = LoAttr) {
        for (int r = 0; r < rows; ++r) {
            const int index = top + r;
            const bool item = index < bar.Count;
            const std::string want =
                item ? PadRight(TText(bar.Items[index].Text), Width, ' ').Str() : std::string(Width, ' ');
            EXPECT_EQ(Text(X, Y + r, Width), want) << "row " << r;
            const std::uint8_t attr = !item ? 7 : index == bar.Current ? hi : lo;
            for (int c = 0; c < Width; ++c) EXPECT_EQ(Cell(X + c, Y + r).Attr, attr) << "row " << r << " col " << c;
        }
    }
};

TEST(BarItems, AddKeepsCountAndOrderAndDefaultsAreAsDocumented) {
    TBar bar;
    EXPECT_EQ(bar.HiColor, TText("|23|00"));
    EXPECT_EQ(bar.LoColor, TText("|07|16"));
    bar.Add("one");
    bar.Add(std::string(300, 'x'));
    EXPECT_EQ(bar.Count, 2);
    EXPECT_EQ(bar.Items[0].Text, "one");
    EXPECT_EQ(bar.Items[1].Text.size(), 300u);
}

struct TStartCase {
    int Count, Rows, Start, Top, Current;
};

void PrintTo(const TStartCase& c, std::ostream* os) {
    *os << c.Count << " items, " << c.Rows << " rows, start " << c.Start;
}

class StartPosition : public BarSteps, public ::testing::WithParamInterface<TStartCase> {};

TEST_P(StartPosition, PutsTheStartItemFirstUnlessRowsWouldStayEmpty) {
    const TStartCase c = GetParam();
    TBar bar = NumberedBar(c.Count);
    EXPECT_EQ(Press(bar, Esc, c.Rows, c.Start), BarEscape);
    EXPECT_EQ(bar.Current, c.Current);
    ExpectWindow(bar, c.Rows, c.Top);
}

INSTANTIATE_TEST_SUITE_P(Table, StartPosition,
                         ::testing::Values(TStartCase{9, 7, 1, 1, 1},  // item 0 scrolled away
                                           TStartCase{9, 7, 5, 2, 5},  // last page, item 5 lit
                                           TStartCase{9, 7, 2, 2, 2},  // exactly the last page
                                           TStartCase{9, 7, 9, 0, 0},  // beyond the end
                                           TStartCase{9, 7, 1000, 0, 0},
                                           TStartCase{5, 7, 4, 0, 4},  // fewer items than rows
                                           TStartCase{5, 7, 0, 0, 0},
                                           TStartCase{9, 7, -3, 0, 0}));  // negative: the first item

struct TKeyCase {
    const char* Name;
    int Count, Rows, Start;
    TKeys Keys;
    std::int32_t Result;
    int Top, Current;
};

void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.Name; }

class KeyTable : public BarSteps, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(KeyTable, MovesTheWindowAndTheHighlight) {
    const TKeyCase& c = GetParam();
    TBar bar = NumberedBar(c.Count);
    EXPECT_EQ(Press(bar, c.Keys, c.Rows, c.Start), c.Result);
    EXPECT_EQ(bar.Current, c.Current);
    ExpectWindow(bar, c.Rows, c.Top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyTable,
    ::testing::Values(TKeyCase{"FivePgDnDoesNothing", 5, 7, 0, PgDn + Esc, BarEscape, 0, 0},
                      TKeyCase{"FiveEndWithoutScrolling", 5, 7, 0, End + Esc, BarEscape, 0, 4},
                      TKeyCase{"NinePgDnLeavesRowsEmpty", 9, 7, 0, PgDn + Esc, BarEscape, 7, 7},
                      TKeyCase{"NinePgDnTwiceShowsLastPage", 9, 7, 0, PgDn + PgDn + Esc, BarEscape, 2, 8},
                      TKeyCase{"PgUpKeepsTheHighlightRow", 20, 7, 10, Down + PgUp + Esc, BarEscape, 3, 4},
                      TKeyCase{"PgUpNearTheTopGoesToFirst", 9, 7, 0, PgDn + PgUp + Esc, BarEscape, 0, 0},
                      TKeyCase{"UpOnFirstNoWrap", 9, 7, 0, Up + Esc, BarEscape, 0, 0},
                      TKeyCase{"DownOnLastNoWrap", 9, 7, 8, Down + Esc, BarEscape, 2, 8},
                      TKeyCase{"DownPastTheWindowScrolls", 9, 7, 0, Times(Down, 7) + Esc, BarEscape, 1, 7},
                      TKeyCase{"UpAtTheTopRowScrolls", 9, 7, 2, Up + Esc, BarEscape, 1, 1},
                      TKeyCase{"Home", 9, 7, 5, Home + Esc, BarEscape, 0, 0},
                      TKeyCase{"EndScrolls", 9, 7, 0, End + Esc, BarEscape, 2, 8},
                      TKeyCase{"UnknownExtendedIgnored", 9, 7, 0, F1 + Esc, BarEscape, 0, 0},
                      TKeyCase{"EscKeepsCurrent", 9, 7, 5, Down + Esc, BarEscape, 2, 6},
                      TKeyCase{"LeftCode", 9, 7, 3, Left, BarLeft, 2, 3},
                      TKeyCase{"RightCode", 9, 7, 3, Right, BarRight, 2, 3},
                      TKeyCase{"EnterGivesIndex", 9, 7, 0, Down + Down + Enter, 2, 0, 2},
                      // The wheel moves as Up and Down do; a click on an
                      // entry chooses it, anywhere else it does nothing
                      // (the list is at column 10, row 5, 12 wide).
                      TKeyCase{"WheelDownTwice", 9, 7, 0, WheelDown + WheelDown + Esc, BarEscape, 0, 2},
                      TKeyCase{"WheelDownPastTheWindowScrolls", 9, 7, 0, Times(WheelDown, 8) + Esc, BarEscape, 2, 8},
                      TKeyCase{"WheelUpOnFirstNoWrap", 9, 7, 0, WheelUp + Esc, BarEscape, 0, 0},
                      TKeyCase{"ClickChoosesTheEntry", 9, 7, 2, Mouse(KeyMousePress, 10 + 3, 5 + 4), 6, 2, 6},
                      TKeyCase{"ClickOnTheLastColumn", 9, 7, 0, Mouse(KeyMousePress, 10 + 12 - 1, 5), 0, 0, 0},
                      TKeyCase{"ClickBesideTheList", 9, 7, 0,
                               Mouse(KeyMousePress, 10 + 12, 5 + 1) + Mouse(KeyMousePress, 10 - 1, 5 + 1) + Esc,
                               BarEscape, 0, 0},
                      TKeyCase{"ClickBelowTheLastEntry", 5, 7, 1, Mouse(KeyMousePress, 10, 5 + 5) + Esc, BarEscape,
                               0, 1},
                      TKeyCase{"ClickAboveTheList", 9, 7, 1, Mouse(KeyMousePress, 10, 5 - 1) + Esc, BarEscape, 1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// The rows a key writes: the screen is filled with '#' before it, so every
// row it wrote shows item text or blanks and every other row keeps the '#'.
TEST_F(BarSteps, MoveInsideTheWindowWritesOnlyTheTwoRowsConcerned) {
    const struct {
        std::int32_t Start;
        int Downs;  // Down presses before the key that is looked at
        TKeys Key;
        std::set<int> Rows;  // screen rows that key wrote to
    } cases[] = {
        {0, 0, Down, {Y, Y + 1}},
        {15, 0, Up, {Y + 1, Y + 2}},                                  // window from item 13
        {0, 6, Down, {Y, Y + 1, Y + 2, Y + 3, Y + 4, Y + 5, Y + 6}},  // from the last row: a scroll
        {0, 0, Home, {Y, Y + 1, Y + 2, Y + 3, Y + 4, Y + 5, Y + 6}},  // a move that lands where it was
        {0, 0, Up, {}},                                               // on the first item: nothing
    };
    for (const auto& c : cases) {
        TBar bar = NumberedBar(20);
        TBarRun run(Term, bar, X, Y, Width, 7, c.Start);
        for (const TKey& key : Times(Down, c.Downs)) run.Step(key);
        FillScreen('#');
        for (const TKey& key : c.Key) run.Step(key);
        std::set<int> rows;
        for (int r = 1; r <= 25; ++r)
            if (Text(X, r, Width) != std::string(Width, '#')) rows.insert(r);
        EXPECT_EQ(rows, c.Rows) << "start " << c.Start << ", " << c.Downs << " downs";
    }
}

TEST_F(BarSteps, EnterCallsOnSelectBeforeOnKeyWithTheHighlightedIndex) {
    TBar bar = NumberedBar(9);
    bar.OnSelect = RecordSelect;
    bar.OnKey = RecordKey;
    EXPECT_EQ(Press(bar, Down + Enter, 7, 3), 4);
    EXPECT_EQ(Calls, (std::vector<std::string>{"select 4", "key 13 4"}));
}

TEST_F(BarSteps, OnKeyGetsEveryOrdinaryKeyButNoCursorKey) {
    TBar bar = NumberedBar(9);
    bar.OnKey = RecordKey;
    Press(bar, Typed("q") + Down + CtrlA + Backspace + Esc, 7, 0);
    EXPECT_EQ(Calls, (std::vector<std::string>{"key 113 0", "key 1 1", "key 8 1", "key 27 1"}));
}

bool TakeSpaceAndRight(TKey key) {
    Calls.push_back("offered " + std::to_string(key.Code));
    return key == TKey::Plain(' ') || key == TKey::Ext(KeyRight);
}
void CountIdle() { Calls.push_back("idle"); }

// A menu's own keys reach neither OnKey, nor the quick search, nor the
// moves; the others go on as before, after being offered.
TEST_F(BarSteps, KeysTheMenuTakesReachNothingElse) {
    TBar bar = NumberedBar(9);
    bar.OnKey = RecordKey;
    bar.OnTake = TakeSpaceAndRight;
    EXPECT_EQ(Press(bar, Typed(" ") + Right + Down + Typed("3") + Esc, 7, 0), BarEscape);
    EXPECT_EQ(Calls, (std::vector<std::string>{"offered 32", "offered 77", "offered 80", "offered 51", "key 51 1",
                                               "offered 27", "key 27 3"}));
    EXPECT_EQ(bar.SearchText, TText("3"));
    EXPECT_EQ(bar.Current, 3);
}

TBar* Ending = nullptr;
bool TakeEndingOnX(TKey key) {
    if (key != TKey::Plain('x')) return false;
    Ending->TakeEnds = true;
    return true;
}

// A taken key that asks for the end ends Run with BarTaken, once: the next
// Run goes on as before.
TEST_F(BarSteps, ATakenKeyCanEndTheRun) {
    TBar bar = NumberedBar(9);
    Ending = &bar;
    bar.OnTake = TakeEndingOnX;
    EXPECT_EQ(Press(bar, Down + Typed("x"), 7, 0), BarTaken);
    EXPECT_EQ(bar.Current, 1);
    EXPECT_FALSE(bar.TakeEnds);
    EXPECT_EQ(Press(bar, Down + Enter, 7, bar.Current), 2);
}

TEST_F(BarSteps, OnIdleRunsAtEveryStepOfTheWave) {
    TBar bar = NumberedBar(3);
    bar.OnIdle = CountIdle;
    TBarRun run(Term, bar, X, Y, Width, 7, 0);
    for (int i = 0; i < 3; ++i) run.IdleStep();
    EXPECT_EQ(Calls, (std::vector<std::string>{"idle", "idle", "idle"}));
}

TEST_F(BarSteps, ListIsDrawnAgainAfterAHandlerDrewOverIt) {
    TBar bar = NumberedBar(9);
    bar.OnKey = ScribbleKey;
    Press(bar, Typed("z") + Esc, 7, 0);
    ExpectWindow(bar, 7, 0);
}

TEST_F(BarSteps, QuickSearchOverTheMainMenu) {
    const struct {
        std::string Keys;
        std::string Text;
        std::vector<std::string> Calls;
    } cases[] = {
        // "t u t o r s", the first item holding a 'u', goes on the first row.
        {"u", "U", {"key 117 0", "key 27 2"}},
        // 'UB' occurs in no item: the list stays where it is. The shell's
        // hotkeys see the letters first.
        {"ub", "UB", {"key 117 0", "key 98 2", "key 27 2"}},
    };
    for (const auto& c : cases) {
        Calls.clear();
        TBar bar = MainMenuBar();
        bar.OnKey = RecordKey;
        Press(bar, Typed(c.Keys) + Esc, 7, 0);
        EXPECT_EQ(bar.Current, 2) << c.Keys;
        EXPECT_EQ(bar.SearchText, TText(c.Text));
        EXPECT_EQ(Calls, c.Calls);
        ExpectWindow(bar, 7, 2);  // two items after it, four blank rows
    }
}

TEST_F(BarSteps, CtrlAWalksTheMatchesAndWrapsToTheFirst) {
    const struct {
        std::vector<std::string> Items;
        int Presses;
        int Current;
    } cases[] = {
        {{"apple", "berry", "apricot", "cherry", "grape"}, 0, 0},
        {{"apple", "berry", "apricot", "cherry", "grape"}, 1, 2},
        {{"apple", "berry", "apricot", "cherry", "grape"}, 2, 4},
        {{"apple", "berry", "apricot", "cherry", "grape"}, 3, 0},  // wrapped
        {{"apple", "berry", "apricot", "cherry", "grape"}, 4, 2},
        // Past the last match the search finds nothing until SearchFrom wraps.
        {{"apple", "apricot", "berry"}, 2, 1},
        {{"apple", "apricot", "berry"}, 3, 0},
    };
    for (const auto& c : cases) {
        TBar bar;
        for (const std::string& item : c.Items) bar.Add(item);
        Press(bar, Typed("a") + Times(CtrlA, c.Presses) + Esc, 3, 0);
        EXPECT_EQ(bar.Current, c.Current) << c.Items.size() << " items, " << c.Presses << " presses";
        EXPECT_EQ(Text(X, Y, 5), c.Items[c.Current].substr(0, 5));  // the match on the first row
    }
}

// A move makes the next Ctrl-A search from the first item again.
TEST_F(BarSteps, MovesStartTheNextSearchFromTheFirstItem) {
    for (const TKeys& move : {Up, Down, Home, End, PgUp, PgDn}) {
        TBar bar;
        for (const char* item : {"apple", "berry", "apricot", "cherry"}) bar.Add(item);
        TBarRun run(Term, bar, X, Y, Width, 2, 0);
        for (const TKey& key : Typed("a") + CtrlA + move) run.Step(key);
        EXPECT_EQ(bar.SearchFrom, 0) << PrintToString(move);
    }
}

TEST_F(BarSteps, SearchEchoFollowsTypingBackspaceAndCtrlY) {
    const struct {
        TKeys Keys;
        std::string Text;  // SearchText afterwards
        std::string Echo;  // the four cells from SearchX
    } cases[] = {
        {Typed("it"), "IT", "IT  "},
        {Typed("ite") + Backspace, "IT", "IT  "},  // the removed cell is cleared
        {Backspace, "", "    "},
        {Typed("item") + CtrlY, "", "    "},
    };
    for (const auto& c : cases) {
        TBar bar = NumberedBar(3);
        bar.SearchX = 60;
        bar.SearchY = 20;
        bar.SearchAttr = 14;
        ConWriteAt(Term, 60, 20, 7, "    ");
        Press(bar, c.Keys + Esc, 3, 0);
        EXPECT_EQ(bar.SearchText, TText(c.Text)) << PrintToString(c.Keys);
        EXPECT_EQ(Text(60, 20, 4), c.Echo) << PrintToString(c.Keys);
        if (!c.Text.empty()) {
            EXPECT_EQ(Cell(60, 20).Attr, 14);
        }
    }
}

TEST_F(BarSteps, SearchTextIsKeptFromOneRunToTheNext) {
    TBar bar = MainMenuBar();
    Press(bar, Typed("x") + Esc, 7, 0);
    Press(bar, Typed(" ") + Esc, 7, 0);
    EXPECT_EQ(bar.SearchText, TText("X "));
    EXPECT_EQ(bar.Current, 4);  // "e x i t"
}

TEST_F(BarSteps, ColouredItemFillsExactlyTheWidth) {
    const struct {
        std::int32_t Start;  // 1: the coloured item is highlighted
        std::uint8_t New, Items, Padding;
    } cases[] = {
        {0, 14, 7, 7}, {1, 126, 119, 119},  // yellow, then light grey, on the grey highlight
    };
    for (const auto& c : cases) {
        TBar bar;
        bar.Add("first");
        bar.Add("|14new|07 items");
        ConWriteAt(Term, X + Width, Y + 1, 7, "@");
        Press(bar, Esc, 2, c.Start);
        EXPECT_EQ(Text(X, Y + 1, Width + 1), "new items   @");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Cell(X + i, Y + 1).Attr, c.New);
        for (int i = 3; i < 9; ++i) EXPECT_EQ(Cell(X + i, Y + 1).Attr, c.Items);
        for (int i = 9; i < Width; ++i) EXPECT_EQ(Cell(X + i, Y + 1).Attr, c.Padding);
    }
}

TEST_F(BarSteps, LongItemIsCutToTheWidth) {
    TBar bar;
    bar.Add(std::string(300, 'y'));
    ConWriteAt(Term, X + Width, Y, 7, "@");
    Press(bar, Esc, 1, 0);
    EXPECT_EQ(Text(X, Y, Width + 1), std::string(Width, 'y') + "@");
}

TEST_F(BarSteps, ScrollBarThumbRow) {
    const struct {
        int Count, Rows, Current, Thumb;
    } cases[] = {
        {9, 7, 0, 0}, {9, 7, 8, 6}, {9, 7, 1, 0}, {9, 7, 4, 3}, {9, 7, 7, 5}, {20, 5, 10, 2}, {1, 4, 0, 0},
    };
    for (const auto& c : cases) {
        TBar bar = NumberedBar(c.Count);
        bar.ShowScrollBar = true;
        Press(bar, Esc, c.Rows, c.Current);
        ASSERT_EQ(bar.Current, c.Current);
        const int col = X + Width - 1;
        for (int r = 0; r < c.Rows; ++r) {
            const bool thumb = r == c.Thumb;
            EXPECT_EQ(Cell(col, Y + r).Ch, thumb ? 178 : 176) << c.Count << "/" << c.Current << " row " << r;
            EXPECT_EQ(Cell(col, Y + r).Attr, thumb ? 15 : 8);
        }
    }
}

TEST_F(BarSteps, ScrollBarFollowsTheHighlightAfterEachKey) {
    TBar bar = NumberedBar(9);
    bar.ShowScrollBar = true;
    // The pass after End draws the bar again before Esc is read.
    Press(bar, End + Esc, 7, 0);
    EXPECT_EQ(Cell(X + Width - 1, Y + 6).Ch, 178);
    EXPECT_EQ(Cell(X + Width - 1, Y).Ch, 176);
}

TEST_F(BarSteps, ScrollIndicatorShowsWhatLiesBeyondTheWindow) {
    const struct {
        int Count, Start;
        std::string Pair;
    } cases[] = {
        {9, 0, " >"}, {9, 1, "<>"}, {9, 2, "< "}, {5, 0, "##"},  // nothing beyond: not written
    };
    for (const auto& c : cases) {
        TBar bar = NumberedBar(c.Count);
        bar.ShowArrows = true;
        bar.ArrowX = 45;
        bar.ArrowY = 21;
        bar.ArrowAttr = 2;
        ConWriteAt(Term, 45, 21, 7, "##");
        Press(bar, Esc, 7, c.Start);
        EXPECT_EQ(Text(45, 21, 2), c.Pair) << c.Count << " items from " << c.Start;
        if (c.Pair != "##") {
            EXPECT_EQ(Cell(45, 21).Attr, 2);
        }
    }
}

// The indicator's cells are scribbled over before each key: a key that
// leaves the pair as it was must not write it again.
TEST_F(BarSteps, ScrollIndicatorIsWrittenOnlyWhenItChanges) {
    TBar bar = NumberedBar(9);
    bar.ShowArrows = true;
    bar.ArrowX = 45;
    bar.ArrowY = 21;
    TBarRun run(Term, bar, X, Y, Width, 7, 0);
    std::vector<std::string> seen = {Text(45, 21, 2)};
    for (const TKey& key : Down + Down + Down + End) {
        ConWriteAt(Term, 45, 21, 7, "..");
        run.Step(key);
        seen.push_back(Text(45, 21, 2));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{" >", "..", "..", "..", "< "}));
}

TEST_F(BarSteps, CommandKeysEndRunWithTheirCodes) {
    const struct {
        TKeys Keys;
        std::int32_t Result;
        std::vector<std::string> Calls;
    } cases[] = {
        {Typed("+"), BarPlus, {"key 43 3"}},
        {Typed("-"), BarMinus, {"key 45 3"}},
        {Typed("*"), BarStar, {"key 42 3"}},
        {Typed("/"), BarSlash, {"key 47 3"}},
        {Backspace, BarBackspace, {"key 8 3"}},
        {Typed("a") + Esc, BarEscape, {"key 97 3", "key 27 3"}},  // no quick search
        {PgUp + Esc, BarEscape, {"ext 73 3", "key 27 3"}},        // handed on as keys, no move
        {PgDn + Esc, BarEscape, {"ext 81 3", "key 27 3"}},
        {Enter, 3, {"key 13 3"}},
    };
    for (const auto& c : cases) {
        Calls.clear();
        TBar bar = NumberedBar(20);
        bar.CommandKeys = true;
        bar.OnKey = RecordKey;
        EXPECT_EQ(Press(bar, c.Keys, 7, 3), c.Result) << PrintToString(c.Keys);
        EXPECT_EQ(Calls, c.Calls) << PrintToString(c.Keys);
        EXPECT_EQ(bar.Current, 3);
        EXPECT_TRUE(bar.SearchText.Empty());
        ExpectWindow(bar, 7, 3);
    }
}

TEST_F(BarSteps, CommandKeysWithoutOnKeyStillRedrawOnPageKeys) {
    TBar bar = NumberedBar(20);
    bar.CommandKeys = true;
    TBarRun run(Term, bar, X, Y, Width, 7, 0);
    FillScreen('#');
    run.Step(TKey::Ext(KeyPgDn));
    ExpectWindow(bar, 7, 0);
    run.Step(TKey::Plain('+'));
    EXPECT_EQ(run.Result, BarPlus);
}

// Cases the magazine never produces: each must end normally on Esc.
TEST_F(BarSteps, EmptyListDrawsBlankRowsAndIgnoresEnter) {
    TBar bar;
    bar.OnSelect = RecordSelect;
    bar.ShowScrollBar = true;
    const TKeys keys = Enter + Down + Up + End + PgDn + PgUp + Typed("a") + CtrlA + Esc;
    EXPECT_EQ(Press(bar, keys, 4, 0), BarEscape);
    EXPECT_EQ(bar.Current, 0);
    EXPECT_TRUE(Calls.empty());
    ExpectWindow(bar, 4, 0);
}

TEST_F(BarSteps, EmptyItemTextIsABlankRow) {
    TBar bar;
    bar.Add("");
    bar.Add("b");
    EXPECT_EQ(Press(bar, Enter, 3, 0), 0);
    EXPECT_EQ(Text(X, Y, Width), std::string(Width, ' '));
    EXPECT_EQ(Cell(X, Y).Attr, HiAttr);
}

TEST_F(BarSteps, ZeroRowsShowOneRow) {
    TBar bar = NumberedBar(3);
    ConWriteAt(Term, X, Y + 1, 7, "@");
    EXPECT_EQ(Press(bar, Down + Esc, 0, 0), BarEscape);
    EXPECT_EQ(bar.Current, 1);
    ExpectWindow(bar, 1, 1);
    EXPECT_EQ(Cell(X, Y + 1).Ch, '@');
}

// The wave, one idle step at a time: the cell each step writes.
TEST_F(BarSteps, IdleWaveRunsLowerThenUpperOverTheHighlightedItem) {
    TBar bar = WaveBar();
    TBarRun run(Term, bar, X, Y, Width, 1, 0);
    const std::string wave = "xyzXYZx";
    for (std::size_t i = 0; i < wave.size(); ++i) {
        run.IdleStep();
        const TCharInfo& cell = Cell(X + static_cast<int>(i % 3), Y);
        EXPECT_EQ(cell.Ch, static_cast<unsigned char>(wave[i])) << "step " << i;
        EXPECT_EQ(cell.Attr, i % 6 < 3 ? 10 : 12) << "step " << i;
    }
    // Middle and last columns keep the capitals until the next pass reaches them.
    EXPECT_EQ(Cell(X + 2, Y).Ch, 'Z');
    EXPECT_EQ(Cell(X + 2, Y).Attr, 12);
    EXPECT_EQ(Cell(X + 1, Y).Attr, 12);
}

TEST_F(BarSteps, IdleWaveStartsAgainOnTheNewItemAfterAKey) {
    TBar bar;
    bar.Add("xyz");
    bar.Add("UVW");
    bar.WaveAttrLow = 10;
    bar.WaveAttrHigh = 12;
    TBarRun run(Term, bar, X, Y, Width, 2, 0);
    for (int i = 0; i < 5; ++i) run.IdleStep();  // half way through the capitals of item 0
    run.Step(TKey::Ext(KeyDown));
    run.IdleStep();
    EXPECT_EQ(Cell(X, Y + 1).Ch, 'u');
    EXPECT_EQ(Cell(X, Y + 1).Attr, 10);
    run.IdleStep();
    EXPECT_EQ(Cell(X + 1, Y + 1).Ch, 'v');
}

TEST_F(BarSteps, IdleWaveStaysInsideTheRectangle) {
    TBar bar;
    bar.Add("abcdefghijklmnopqrstuvwxyz");
    TBarRun run(Term, bar, X, Y, 5, 1, 0);
    FillScreen('#');
    const std::string wave = "abcdeABCDE";
    for (std::size_t i = 0; i < wave.size(); ++i) {
        run.IdleStep();
        EXPECT_EQ(Cell(X + static_cast<int>(i % 5), Y).Ch, static_cast<unsigned char>(wave[i])) << "step " << i;
    }
    EXPECT_EQ(Text(X + 5, Y, 10), std::string(10, '#'));
}

// The real Run: keys typed into the terminal's key pipe, and the wave drawn
// while it waits. The screen writes to the pipe of BarTest, so the bytes
// and their order can be watched.
class LightbarRun : public BarTest {
protected:
    static constexpr int X = 10;
    static constexpr int Y = 5;
    static constexpr int Width = 12;

    void SetUp() override {
        BarTest::SetUp();
        CaseTerminal = &Term;
    }
};

// The mark goes after whatever the bar has queued so far.
void MarkHighlight(std::int32_t) {
    ConFlush(*CaseTerminal);
    CaseTerminal->Screen->QueueText(TText::Of(HighlightMark));
}

TEST_F(LightbarRun, ReadsWholeKeysUntilOneEndsIt) {
    const struct {
        std::string Typed;
        std::int32_t Result;
        std::int32_t Current;
    } cases[] = {
        {std::string(Keys::Down) + std::string(Keys::Down) + std::string(Keys::Enter), 2, 2},
        {std::string(Keys::End) + "x" + std::string(Keys::Escape), BarEscape, 8},
        {std::string(Keys::Right), BarRight, 0},
    };
    for (const auto& c : cases) {
        TBar bar = NumberedBar(9);
        Type(c.Typed);
        std::int32_t result = 0;
        result = bar.Run(Term, X, Y, Width, 7, 0);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(bar.Current, c.Current);
    }
}

TEST_F(LightbarRun, IdleWaveRunsWhileNoKeyIsPressed) {
    TBar bar = WaveBar();
    bar.OnHighlight = MarkHighlight;
    When("Z", std::string(Keys::Escape));
    std::int32_t result = 0;
    result = bar.Run(Term, X, Y, Width, 1, 0);
    EXPECT_EQ(result, BarEscape);
    const std::vector<std::string> parts = Segments(Output());
    ASSERT_GE(parts.size(), 2u);
    const std::vector<TDrawn> wave = DrawnChars(parts[1]);
    ASSERT_GE(wave.size(), 6u);
    EXPECT_EQ(Spelled(wave).substr(0, 6), "xyzXYZ");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(wave[i].Col, X + i % 3);
        EXPECT_EQ(wave[i].Row, Y);
    }
}

}  // namespace
