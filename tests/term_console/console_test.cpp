#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <regex>
#include <string>

#include "render/pipe_writer.h"
#include "term/console.h"
#include "text/text_helpers.h"
#include "tests/term_output/write_capture.h"

namespace {

std::string Esc(const std::string& s) { return "\x1b" + s; }

// A terminal of its own for every case, so the cases do not depend on each
// other; its screen writes to a socket of the test's.
class ConsoleTest : public ::testing::Test {
protected:
    TWriteLog Log;
    TTerminal Term;

    void SetUp() override {
        Term.SetScreen(std::make_unique<TOutput>(true, AnsiTermCaps(), TTermEncoding::Cp437, Log.Fd()));
    }
    void TearDown() override { Term.Close(); }
    // The body's bytes as the flush before the next wait writes them.
    template <class Body>
    TWrites Run(Body body) {
        return Log.Writes([&] {
            body();
            Term.Screen->FlushOutput();
        });
    }
    const TCharInfo& Cell(int col, int row) const { return Term.Screen->Cells.Rows[row - 1].Cells[col - 1]; }
};

TEST_F(ConsoleTest, LayerStateStartsAsStated) {
    EXPECT_EQ(Term.TermCols, 80);
    EXPECT_EQ(Term.TermRows, 25);
    EXPECT_EQ(Term.PausePrompt, TText("Press a Key to continue..."));
    for (std::uint8_t b : Term.SavedImage.Reserved) EXPECT_EQ(b, 0);
    EXPECT_EQ(Term.SavedImage.Rows.Rows[0].Cells[0].Attr, 0);
}

TEST_F(ConsoleTest, SetForeKeepsBackgroundAndBlink) {
    const struct {
        std::uint8_t Start, Colour;
        std::uint8_t End;
    } cases[] = {
        {23, 14, 30},    {0, 0, 0}, {7, 7, 7}, {0x97, 2, 0x92}, {0x1E, 20, 0x14},  // only the low four bits count
        {0x10, 9, 0x19},
    };
    for (const auto& c : cases) {
        Term.Screen->CurAttr = c.Start;
        const TWrites w = Log.Writes([&] { ConSetFore(Term, c.Colour); });
        EXPECT_TRUE(w.empty()) << int(c.Start) << "/" << int(c.Colour);
        EXPECT_EQ(ConGetAttr(Term), c.End) << int(c.Start) << "/" << int(c.Colour);
    }
}

TEST_F(ConsoleTest, CharAtOutsideTheScreenIsASpace) {
    for (TConsoleLineRec& line : Term.Screen->Cells.Rows)
        for (TCharInfo& cell : line.Cells) cell = TCharInfo{0x1E, '#'};
    const struct {
        std::uint8_t Col, Row;
        unsigned char Expected;
    } cases[] = {{0, 5, ' '},     {81, 5, ' '}, {5, 26, ' '},  {5, 0, ' '},
                 {255, 255, ' '}, {1, 1, '#'},  {80, 25, '#'}, {5, 5, '#'}};
    for (const auto& c : cases) EXPECT_EQ(ConCharAt(Term, c.Col, c.Row), c.Expected) << int(c.Col) << "," << int(c.Row);
    EXPECT_EQ(Cell(5, 5).Ch, '#');
    EXPECT_EQ(ConAttrAt(Term, 80, 25), 0x1E);
}

TEST_F(ConsoleTest, GotoKeepsTheOtherCoordinate) {
    ConGoto(Term, 37, 3);
    ConGotoRow(Term, 10);
    EXPECT_EQ(ConCol(Term), 37);
    EXPECT_EQ(ConRow(Term), 10);
    ConGotoCol(Term, 5);
    EXPECT_EQ(ConCol(Term), 5);
    EXPECT_EQ(ConRow(Term), 10);
    ConGoto(Term, 0, 99);
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 25);
    ConGotoCol(Term, 200);
    EXPECT_EQ(ConCol(Term), 80);
    // Cursor moves alone send nothing: the cursor is hidden.
    EXPECT_TRUE(Run([&] {}).empty());
}

TEST_F(ConsoleTest, ClearThenResetLeavesABlankScreen) {
    Run([&] { ConWriteAt(Term, 3, 3, 0x1E, "dirt"); });
    const TWrites w = Run([&] {
        ConClear(Term);
        ConReset(Term);
    });
    // The character set again, the colours named in full, the dirt erased.
    EXPECT_EQ(w, (TWrites{Esc("(U") + Esc("[3;3H") + Esc("[0;37;40m") + Esc("[K")}));
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 1);
    EXPECT_EQ(ConGetAttr(Term), 7);
    EXPECT_EQ(ConCharAt(Term, 3, 3), ' ');
    EXPECT_EQ(ConAttrAt(Term, 3, 3), 7);
}

TEST_F(ConsoleTest, LineWritersEndWithCarriageReturnAndLineFeed) {
    ConWriteLine(Term, "ab");
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 2);
    ConNewLine(Term);
    EXPECT_EQ(ConRow(Term), 3);
    ConWrite(Term, "xy");
    EXPECT_EQ(Cell(2, 3).Ch, 'y');
    EXPECT_EQ(Run([&] {}), TWrites{Esc("[1;1H") + "ab" + Esc("[3;1H") + "xy"});
}

TEST_F(ConsoleTest, WritePipedLeavesInOneWrite) {
    const TWrites w = Run([&] { ConWritePiped(Term, 10, 5, 7, "|14Hello|07"); });
    EXPECT_EQ(w, (TWrites{Esc("[5;10H") + Esc("[1;33m") + "Hello"}));
    for (int col = 10; col <= 14; ++col) EXPECT_EQ(Cell(col, 5).Attr, 14);
    EXPECT_EQ(Cell(14, 5).Ch, 'o');
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 1);
    EXPECT_EQ(ConGetAttr(Term), 7);
}

struct PipedCase {
    const char* Text;
    std::uint8_t Col, Row;
    std::uint8_t Cols;  // TermCols
    int AtCol, AtRow;   // where Shows begins
    const char* Shows;  // the characters written there
    int FirstCellAttr;  // attribute of the cell at (AtCol, AtRow); -1: not checked
};

TEST_F(ConsoleTest, WritePipedCodes) {
    const PipedCase cases[] = {
        {"|CX", 10, 5, 80, 10, 5, "", -1},     {"|QQ", 10, 5, 80, 10, 5, "|QQ", 7},
        {"|cl", 10, 5, 80, 10, 5, "|cl", 7},   {"|PI", 10, 5, 80, 10, 5, "|", 7},
        {"|XX", 10, 5, 80, 10, 5, " ", 7},     {"|OS", 10, 5, 80, 10, 5, "Unix", 7},
        {"|24x", 10, 5, 80, 10, 5, "x", 0x87}, {"|$1x", 10, 5, 80, 10, 5, "x", 1},
        {"|-1x", 10, 5, 80, 10, 5, "x", 0xF7}, {"|32x", 10, 5, 80, 10, 5, "x", 7},
        {"|+5x", 10, 5, 80, 10, 5, "x", 5},    {"| 7x", 10, 5, 80, 10, 5, "x", 7},
        {"|00x", 10, 5, 80, 10, 5, "x", 0},    {"|19x", 10, 5, 80, 10, 5, "x", 0x37},
        {"x|1", 10, 5, 80, 10, 5, "x", 7},     {"a|", 10, 5, 80, 10, 5, "a|", 7},
        {"|Q", 10, 5, 80, 10, 5, "|Q", 7},     {"|[Cx", 10, 5, 80, 40, 5, "x", 7},
        {"|[Cx", 10, 5, 132, 66, 5, "x", 7},   {"|[Cx", 10, 5, 200, 80, 5, "x", 7},
        {"|[Lx", 1, 5, 80, 1, 5, "x", 7},      {"|[Lx", 10, 5, 80, 9, 5, "x", 7},
        {"|[Rx", 80, 5, 80, 80, 5, "x", 7},    {"|[Dx", 10, 25, 80, 10, 25, "x", 7},
        {"|[Dx", 10, 5, 80, 10, 6, "x", 7},    {"|[Ux", 10, 1, 80, 10, 1, "x", 7},
        {"|[Sx", 10, 5, 80, 1, 5, "x", 7},     {"|[Zx", 10, 5, 80, 10, 5, "x", 7},
        {"|CR", 10, 5, 80, 10, 5, "", -1},     {"|CLx", 10, 5, 80, 1, 1, "x", 7},
    };
    for (const PipedCase& c : cases) {
        Run([&] {
            ConClear(Term);
            ConGoto(Term, 1, 1);
        });
        Term.TermCols = c.Cols;
        Run([&] { ConWritePiped(Term, c.Col, c.Row, 7, c.Text); });
        const std::string shows = c.Shows;
        for (std::size_t i = 0; i < shows.size(); ++i)
            EXPECT_EQ(Cell(c.AtCol + static_cast<int>(i), c.AtRow).Ch, static_cast<unsigned char>(shows[i]))
                << c.Text << " with " << int(c.Cols) << " columns";
        EXPECT_EQ(ConCol(Term), 1) << c.Text;
        EXPECT_EQ(ConRow(Term), 1) << c.Text;
        EXPECT_EQ(ConGetAttr(Term), 7) << c.Text;
        if (c.FirstCellAttr >= 0) {
            EXPECT_EQ(Cell(c.AtCol, c.AtRow).Attr, c.FirstCellAttr) << c.Text;
        }
    }
}

// A text padded to PipeWidth takes exactly its field when the writer of
// texts draws it, whatever its codes: the mark after the field lands in the
// column after it.
TEST_F(ConsoleTest, PaddedToPipeWidthATextFillsItsField) {
    const char* const texts[] = {"plain",  "|15Hi|07", "|24x",   "|$1x", "|-1x", "| 7x", "|00x", "|ABx",
                                 "|DEx",   "a|zzb",    "||07ab", "|7xy", "ab|",  "ab|1", "|0x1", "|256",
                                 "|||07x", "|1",       "|CLx"};
    for (const char* text : texts) {
        Run([&] { ConClear(Term); });
        const TText field = PadRight(text, PipeWidth(text, 12), ' ') + TText("!");
        Run([&] { ConWritePipedText(Term, 1, 5, 7, field); });
        EXPECT_EQ(Cell(13, 5).Ch, '!') << text;
        EXPECT_EQ(Cell(14, 5).Ch, ' ') << text;
    }
}

TEST_F(ConsoleTest, ClearToLineEndAndBellCodes) {
    Run([&] { ConWriteAt(Term, 1, 5, 7, TText(std::string(80, 'z'))); });
    EXPECT_EQ(Run([&] { ConWritePiped(Term, 10, 5, 0x17, "|CP"); }), TWrites{Esc("[5;10H") + Esc("[44m") + Esc("[K")});
    EXPECT_EQ(Cell(9, 5).Ch, 'z');
    EXPECT_EQ(Cell(10, 5).Ch, ' ');
    // The bell is no picture: it leaves as it is, ahead of the picture.
    EXPECT_EQ(Run([&] { ConWritePiped(Term, 10, 6, 7, "|BE"); }), TWrites{"\a"});
}

TEST_F(ConsoleTest, CursorCodesLandTheNextCharacter) {
    const struct {
        const char* Text;
        std::uint8_t Col, Row;
        int LandCol, LandRow;
    } cases[] = {
        {"|[Lx", 1, 5, 1, 5},   {"|[Rx", 80, 5, 80, 5}, {"|[Dx", 10, 25, 10, 25},
        {"|[Ux", 10, 1, 10, 1}, {"|[Dx", 10, 5, 10, 6}, {"|[Sx", 10, 5, 1, 5},
    };
    for (const auto& c : cases) {
        Run([&] { ConClear(Term); });
        Run([&] { ConWritePiped(Term, c.Col, c.Row, 7, c.Text); });
        EXPECT_EQ(Cell(c.LandCol, c.LandRow).Ch, 'x') << c.Text << " at " << int(c.Col) << "," << int(c.Row);
    }
}

TEST_F(ConsoleTest, WritePipedRestoresTheCallersState) {
    Run([&] {
        ConGoto(Term, 33, 12);
        ConSetAttr(Term, 0x1F);
    });
    Run([&] { ConWritePiped(Term, 1, 2, 0x4E, "|02ab|20|[D|[Rcd"); });
    EXPECT_EQ(ConCol(Term), 33);
    EXPECT_EQ(ConRow(Term), 12);
    EXPECT_EQ(ConGetAttr(Term), 0x1F);
    EXPECT_EQ(Cell(1, 2).Attr, 0x42);
    EXPECT_EQ(Cell(4, 3).Ch, 'c');
    EXPECT_EQ(Cell(4, 3).Attr, 0x42);
}

TEST_F(ConsoleTest, SaveClearRestoreBringsTheScreenBack) {
    Run([&] {
        ConWriteAt(Term, 1, 1, 0x1E, "top left");
        ConWriteAt(Term, 73, 25, 0x4F, "bottom!");
    });
    TConsoleImageRec before;
    ConSaveScreen(Term, before);
    Run([&] { ConWritePiped(Term, 5, 5, 7, "|SS|CL"); });
    ASSERT_EQ(ConCharAt(Term, 1, 1), ' ');
    Run([&] { ConWritePiped(Term, 5, 5, 7, "|RS"); });
    EXPECT_EQ(std::memcmp(Term.Screen->Cells.Rows, before.Rows.Rows, 25 * sizeof(TConsoleLineRec)), 0);
    EXPECT_EQ(std::memcmp(Term.SavedImage.Rows.Rows, before.Rows.Rows, 25 * sizeof(TConsoleLineRec)), 0);
}

TEST_F(ConsoleTest, RestoreWithoutSaveShowsZeroCellsAsBlanks) {
    Run([&] { ConWriteAt(Term, 1, 1, 0x1F, "x"); });
    const std::string all = Joined(Run([&] { ConWritePiped(Term, 5, 5, 7, "|RS"); }));
    // Character 0 shows as a blank; only the background of attribute 0
    // (black, as before) stands, so only the one written cell changes.
    EXPECT_EQ(all, Esc("[1;1H") + Esc("[0;30;40m") + " ");
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(Cell(col, row).Ch, 0);
            ASSERT_EQ(Cell(col, row).Attr, 0);
        }
}

TEST(StampText, Masks) {
    const TClockStamp march{2024, 3, 5, 9, 7, 4};
    const struct {
        TClockStamp Stamp;
        const char* Mask;
        const char* Expected;
    } cases[] = {
        {march, "dd/mm/yyyy", "05/03/2024"},
        {march, "hh:II", "09:07"},
        {march, "DD NNN YYYY", "05 Mar 2024"},
        {march, "nnn", "Mar"},
        {march, "YY-MM-DD", "24-03-05"},
        {march, "HH:II:SS", "09:07:04"},
        {march, "YYYYYY", "202424"},
        {march, "MMMM", "0303"},
        {march, "plain text", "plain text"},
        {march, "", ""},
        {{1999, 12, 31, 23, 59, 58}, "NNN dd, yyyy hh:ii:ss", "Dec 31, 1999 23:59:58"},
        {{2024, 1, 1, 0, 0, 0}, "NNN", "Jan"},
        {{999, 1, 1, 0, 0, 0}, "YYYY|YY", "999|9"},
        {{12345, 1, 1, 0, 0, 0}, "YYYY", "1234"},
        {{2024, 13, 1, 0, 0, 0}, "[NNN]", "[]"},
        {{2024, 0, 1, 0, 0, 0}, "[NNN]", "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(StampText(c.Stamp, c.Mask), TText(c.Expected)) << c.Mask;
}

bool SameTime(const TClockStamp& s, std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return s.Year == tm.tm_year + 1900 && s.Month == tm.tm_mon + 1 && s.Day == tm.tm_mday && s.Hour == tm.tm_hour &&
           s.Minute == tm.tm_min && s.Second == tm.tm_sec;
}

TEST(ReadClock, GivesTheLocalTimeNow) {
    const std::time_t before = std::time(nullptr);
    const TClockStamp now = ReadClock();
    const std::time_t after = std::time(nullptr);
    bool matched = false;
    for (std::time_t t = before; t <= after; ++t) matched = matched || SameTime(now, t);
    EXPECT_TRUE(matched);
    EXPECT_GE(now.Year, 2000);
    EXPECT_GE(now.Month, 1);
    EXPECT_LE(now.Month, 12);
    EXPECT_LE(now.Hour, 23);
}

TEST_F(ConsoleTest, DateAndTimeCodesWriteTheClock) {
    const auto row = [&](int r, int len) {
        std::string text;
        for (int col = 1; col <= len; ++col)
            text += static_cast<char>(ConCharAt(Term, static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(r)));
        return text;
    };
    ConWritePiped(Term, 1, 1, 7, "|TD");
    ConWritePiped(Term, 1, 2, 7, "|TT");
    EXPECT_TRUE(std::regex_match(row(1, 11), std::regex("[0-3][0-9]/[01][0-9]/[0-9]{4} "))) << row(1, 11);
    EXPECT_TRUE(std::regex_match(row(2, 6), std::regex("[0-2][0-9]:[0-5][0-9] "))) << row(2, 6);
}

}  // namespace
