// The DOS-terminal canvas: wrapping and scrolling past one screen, the
// cursor sequences within the screen, colours as art files write them, and
// the width a piece is drawn on.
#include <gtest/gtest.h>

#include <string>

#include "render/art_canvas.h"

namespace {

// Rows and columns of the canvas count from 0. On a blank row find_last_not_of gives npos, and
// npos + 1 is 0, so the result is "".
std::string RowText(const TArtCanvas& c, int row) {
    std::string s;
    for (int col = 0; col < c.Width; ++col) s += static_cast<char>(c.At(col, row).Ch);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

TEST(ArtCanvas, TallArtScrollsTheScreenAndKeepsEveryRow) {
    TArtCanvas c(80);
    c.Feed(Lines(60));
    EXPECT_EQ(c.Rows, 60);
    EXPECT_EQ(RowText(c, 0), "line 1");
    EXPECT_EQ(RowText(c, 59), "line 60");
    // The cursor stands on the row after the last line, the screen's last.
    EXPECT_EQ(c.Top, 36);
    // 60 line breaks put the cursor on canvas row 60, counted from 0: Top 36 + Row 24. Rows is
    // still 60 because nothing has been written on that row.
    EXPECT_EQ(c.Row, 24);
    // Positions are on the screen as it now stands, not the canvas's top.
    c.Feed("\x1b[1;1Htop of screen");
    EXPECT_EQ(RowText(c, 36), "top of screen");
    EXPECT_EQ(RowText(c, 0), "line 1");
}

TEST(ArtCanvas, WrapsAtItsOwnWidthAtOnce) {
    TArtCanvas c(132);
    c.Feed(std::string(132, 'a') + "b");
    EXPECT_EQ(RowText(c, 0), std::string(132, 'a'));
    EXPECT_EQ(RowText(c, 1), "b");
    // A wrap on the screen's last row scrolls.
    TArtCanvas d(10);
    // 260 characters fill 26 rows, and the wrap after the last one takes the cursor on to row 26,
    // so Top is 26 - 24 = 2. A wrap held back until the next character would leave Top at 1.
    d.Feed(std::string(10 * 26, 'x'));
    EXPECT_EQ(d.Rows, 26);
    EXPECT_EQ(d.Top, 2);
}

TEST(ArtCanvas, CursorSequencesStayWithinTheScreen) {
    struct TCase {
        const char* Bytes;
        int Col, Row;
    };
    // Expected positions count from 0, the sequences from 1: "[10;20H" gives column 19, row 9.
    // Movement stops at the edges, here 131 and 24, and TAB goes to the next multiple of 8.
    const TCase cases[] = {
        {"\x1b[10;20H", 19, 9},
        {"\x1b[99;999H", 131, 24},
        {"\x1b[;5H", 4, 0},
        {"\x1b[H", 0, 0},
        {"\x1b[5B\x1b[2A", 0, 3},
        {"\x1b[40A", 0, 0},
        {"\x1b[200C", 131, 0},
        {"ab\x1b[9D", 0, 0},
        {"\x1b[3E", 0, 3},
        {"\x1b[100G", 99, 0},
        {"\t", 8, 0},
        {"abc\t", 8, 0},
        {"\x1b[4;7H\x1b[s\x1b[20;1H\x1b[u", 6, 3},
    };
    for (const TCase& t : cases) {
        TArtCanvas c(132);
        c.Feed(t.Bytes);
        EXPECT_EQ(c.Col, t.Col) << t.Bytes;
        EXPECT_EQ(c.Row, t.Row) << t.Bytes;
    }
}

TEST(ArtCanvas, ColoursAsArtWritesThem) {
    struct TCase {
        const char* Bytes;
        std::uint8_t Attr;
    };
    // 0x1e is blue back (1) with bright brown (8 + 6). Reverse swaps the two colours but leaves
    // bright on the foreground: 0x4a becomes 0x2c. Blink and a bright background such as 104 share
    // bit 7, so both give 0x97.
    const TCase cases[] = {
        {"\x1b[0;1;33;44m", 0x1e},      {"\x1b[5;44m", 0x97},  // a background keeps bit 7 here
        {"\x1b[44;5m", 0x97},           {"\x1b[104m", 0x97},       {"\x1b[91m", 0x0c},
        {"\x1b[1;31m\x1b[22m", 0x04},   {"\x1b[5m\x1b[25m", 0x07}, {"\x1b[33;45m\x1b[39;49m", 0x07},
        {"\x1b[1;32;41m\x1b[7m", 0x2c}, {"\x1b[m", 0x07},          {"\x1b[1;99;31m", 0x0c},
    };
    for (const TCase& t : cases) {
        TArtCanvas c(80);
        c.Feed(t.Bytes);
        // The attribute is read from a cell, so a character has to be written in it first.
        c.Feed("x");
        EXPECT_EQ(int(c.At(0, 0).Attr), int(t.Attr)) << t.Bytes;
    }
}

TEST(ArtCanvas, ErasesAndTheEndOfText) {
    TArtCanvas c(20);
    c.Feed("abcdefghij\x1b[1;4H\x1b[K");
    EXPECT_EQ(RowText(c, 0), "abc");
    // "[1K" erases up to and including the cursor's own cell, so the "c" in column 3 goes too.
    c.Feed("\x1b[1;3H\x1b[1K");
    EXPECT_EQ(RowText(c, 0), "");
    c.Feed("one\r\ntwo\x1b[2J");
    EXPECT_EQ(RowText(c, 1), "");
    EXPECT_EQ(c.Col, 0);
    EXPECT_EQ(c.Row, 0);
    // The literal is split because the "d" of "dropped" is a hex digit and would be read as part
    // of the escape.
    c.Feed(
        "kept\x1a"
        "dropped");
    EXPECT_TRUE(c.Ended);
    EXPECT_EQ(RowText(c, 0), "kept");
}

TEST(ArtCanvas, RowsPastTheCellBoundAreDropped) {
    TArtCanvas c(1024);
    ASSERT_EQ(c.MaxRows, 1953);
    // 1953 rows of 1024 columns are 1999872 cells. The loop writes 2100 lines, 147 more than fit,
    // and Cut records that rows were lost.
    for (int i = 0; i < 2100; ++i) c.Feed("x\r\n");
    EXPECT_EQ(c.Rows, c.MaxRows);
    EXPECT_TRUE(c.Cut);
    EXPECT_LE(c.Cells.size(), CanvasCellsMax);
}

TEST(ArtCanvas, ChangedRowsAreTaken) {
    TArtCanvas c(80);
    int first = 0, last = 0;
    EXPECT_FALSE(c.TakeDirty(first, last));
    // Row 1 gets no character but lies inside the range reported, which runs from the first
    // changed row to the last, both included. Taking the range clears it.
    c.Feed("a\r\n\r\nb");
    ASSERT_TRUE(c.TakeDirty(first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(c.TakeDirty(first, last));
}

TEST(ArtWidth, RecordFirstThenTheLongestLine) {
    struct TCase {
        std::string Art;
        std::uint16_t Record;
        int Width;
    };
    // A record width wins over the text, so 100 characters with a record of 132 give 132. With a
    // record of 0 the longest line decides: 150 columns skipped and one character drawn make 151.
    // Text after the 0x1a is not measured.
    const TCase cases[] = {
        {std::string(100, 'a'), 132, 132},
        {std::string(80, 'a') + "\r\n" + std::string(40, 'b'), 0, 80},
        {std::string(132, 'a') + "\r\nshort", 0, 132},
        {"\x1b[150C|\r\n", 0, 151},
        {"\x1b[1;33m" + std::string(80, 'a'), 0, 80},  // sequences take no column
        {std::string(4000, 'a'), 0, 80},               // one long wrapped run: an 80-column piece
        {std::string(160, 'a') + "\x1a" + std::string(300, 'z'), 0, 160},
    };
    for (const TCase& t : cases) EXPECT_EQ(ArtWidth(t.Art, t.Record), t.Width) << t.Art.substr(0, 20);
}

}  // namespace
