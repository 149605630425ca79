// The escape interpreter against the screen's cell model: byte strings fed from
// a known cursor and attribute, then the cursor, the attribute and the cells
// they leave.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "render/ansi_interp.h"
#include "tests/render/screen_fixture.h"

namespace {

// Feeds escape sequences and plain bytes to an interpreter bound to the fixture's screen,
// resetting its state before the first byte. Most checks are rows of one table, replayed by a
// single parameterized test on a screen of dots. Separate tests cover what a row cannot express:
// attributes of single cells, strings fed in one call, and the parser's own parameter text. The
// last test runs the parameter reader alone, with no screen.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct TFeedCase {
    const char* What;
    int Col, Row;
    // The low three bits are the foreground, 8 is bright, the next three bits the background and
    // 0x80 blink: 30 is 0x1E, blue back (1) under bright brown (8 + 6).
    std::uint8_t Attr;
    std::string Bytes;
    int EndCol, EndRow;
    std::uint8_t EndAttr;
    // Characters expected from (ShowCol, ShowRow) on; the screen starts as
    // all "." in attribute 7. Empty: not checked.
    int ShowCol = 1, ShowRow = 1;
    std::string Shows = "";
};

// Named by its description, so that test names stay the same from build to
// build (the default print shows the raw bytes, pointers included).
void PrintTo(const TFeedCase& c, std::ostream* os) { *os << c.What; }

// Kept apart from the text that follows it because a hex escape takes as many hex digits as it
// finds: in one literal, the "cd" of the two-byte escape row would become part of the number.
const std::string E = "\x1b";

// Reverse on 30 (0x1E, fore 14 on back 1) drops bright and swaps to back 6, fore 1: 0x61, or 97.
// Code 257 acts as its low byte 1, bright, so 7 becomes 15. Down 255 from row 3 is 258, whose low
// byte is row 2, while 24 plus 2 is 26 and is clamped to 25. With an even CsiParamsLimit, the
// first bound row leaves room for the closing 1 and ends at 15; one more "0;" fills the text, the
// 1 is dropped and the resets leave 7.
const TFeedCase FeedCases[] = {
    // Rendition
    {"reset, bright, blue back, brown fore", 5, 5, 7, E + "[0;1;44;33m", 5, 5, 30},
    {"the same from blinking magenta", 5, 5, 0xC5, E + "[0;1;44;33m", 5, 5, 30},
    {"blink then red back clears blink", 5, 5, 7, E + "[5;41m", 5, 5, 0x47},
    {"red back then blink keeps blink", 5, 5, 7, E + "[41;5m", 5, 5, 0xC7},
    {"reverse swaps and drops bright", 5, 5, 30, E + "[7m", 5, 5, 97},
    {"reverse keeps blink", 5, 5, 0x9E, E + "[7m", 5, 5, 0xE1},
    {"bright red on blue", 5, 5, 23, E + "[1;31m", 5, 5, 28},
    {"empty parameters give 7", 5, 5, 30, E + "[m", 5, 5, 7},
    {"red fore in PC order", 5, 5, 7, E + "[31m", 5, 5, 4},
    {"blue back in PC order", 5, 5, 7, E + "[44m", 5, 5, 23},
    {"fore keeps bright and blink, back clears blink", 5, 5, 0x9C, E + "[37;40m", 5, 5, 0x0F},
    {"unknown codes are ignored", 5, 5, 30, E + "[4;22;38m", 5, 5, 30},
    {"low byte of a code", 5, 5, 7, E + "[257m", 5, 5, 15},
    // Cursor position
    {"row absent, column 5", 10, 10, 7, E + "[;5H", 5, 1, 7},
    {"clamped to 80 and 25", 10, 10, 7, E + "[30;90H", 80, 25, 7},
    {"no parameters go home", 10, 10, 7, E + "[H", 1, 1, 7},
    {"f as H", 10, 10, 7, E + "[3;7f", 7, 3, 7},
    {"zeros become 1", 10, 10, 7, E + "[0;0H", 1, 1, 7},
    {"low byte of the row", 10, 10, 7, E + "[259;2H", 2, 3, 7},
    {"forward stops at 80", 10, 5, 7, E + "[100C", 80, 5, 7},
    {"forward by default 1", 10, 5, 7, E + "[C", 11, 5, 7},
    {"back stops at 1", 3, 5, 7, E + "[5D", 1, 5, 7},
    {"back by default 1", 3, 5, 7, E + "[D", 2, 5, 7},
    {"up stops at 1", 4, 2, 7, E + "[3A", 4, 1, 7},
    {"up by default 1", 4, 10, 7, E + "[A", 4, 9, 7},
    {"down clamped to 25", 4, 24, 7, E + "[2B", 4, 25, 7},
    {"down wraps at 256", 4, 3, 7, E + "[255B", 4, 2, 7},
    {"down 0 is 1", 4, 3, 7, E + "[0B", 4, 4, 7},
    {"next line", 10, 5, 7, E + "[2E", 1, 7, 7},
    {"G ignores its parameter", 10, 5, 7, E + "[40G", 1, 5, 7},
    // Clears and erase to end of line
    {"J clears and homes", 10, 5, 7, E + "[0J", 1, 1, 7, 1, 5, "          "},
    {"2J likewise", 10, 5, 7, E + "[2J", 1, 1, 7, 1, 1, "   "},
    {"form feed clears", 10, 5, 7, "\f", 1, 1, 7, 1, 5, "          "},
    {"K at 75: 75-79 blank, 80 kept", 75, 3, 7, E + "[K", 80, 3, 7, 74, 3, ".     ."},
    {"K at 80 writes nothing", 80, 3, 7, E + "[K", 80, 3, 7, 79, 3, ".."},
    {"K at 1 keeps column 80", 1, 3, 7, E + "[2K", 80, 3, 7, 78, 3, "  ."},
    // Text-state bytes
    {"TAB at 76 stops at 80", 76, 2, 7, "\t", 80, 2, 7, 76, 2, "....."},
    {"TAB skips without writing", 5, 2, 7, "\t", 13, 2, 7, 5, 2, "........"},
    {"CR LF is one line break", 10, 3, 7, "\r\n", 1, 4, 7},
    {"LF alone starts a new line", 10, 3, 7, "\n", 1, 4, 7},
    {"CR alone returns only", 10, 3, 7, "\r", 1, 3, 7},
    {"CR CR LF", 10, 3, 7, "\r\r\n", 1, 4, 7},
    {"14 and 15 show X, 0 nothing", 1, 1, 7, std::string("a\x0e\x0f", 3) + std::string(1, '\0') + "b", 5, 1, 7, 1, 1,
     "aXXb."},
    {"two-byte escape shows nothing", 1, 1, 7, E + "cd", 2, 1, 7, 1, 1, "d."},
    {"sequence ends at =", 1, 1, 7, E + "[=3h", 3, 1, 7, 1, 1, "3h."},
    {"ESC inside a sequence is swallowed", 1, 1, 30, E + "[1" + E + "[0m", 4, 1, 30, 1, 1, "[0m."},
    {"cursor report written as text", 7, 3, 7, E + "[6n", 13, 3, 7, 7, 3, E + "[3;7R."},
    {"h consumed silently", 1, 1, 7, E + "[?7h" + E + "[?25h", 1, 1, 7, 1, 1, ".."},
    {"unknown final dropped", 1, 1, 7, E + "[5Zx", 2, 1, 7, 1, 1, "x."},
    {"saved position restored", 10, 4, 7, E + "[s" + E + "[20;1H" + E + "[u", 10, 4, 7},
    {"u with no s goes home", 30, 12, 7, E + "[u", 1, 1, 7},
    {"a later s replaces the saved position", 30, 12, 7, E + "[s" + E + "[2;2H" + E + "[s" + E + "[u", 2, 2, 7},
    // Parameters of any length
    {"huge count saturates", 1, 1, 7, E + "[99999999999999999999C", 80, 1, 7},
    {"leading zeros", 1, 1, 7, E + "[" + std::string(1000, '0') + "5C", 6, 1, 7},
    {"huge up count", 5, 25, 7, E + "[99999999999A", 5, 1, 7},
    {"thousands of codes, last one counts", 5, 5, 7, E + "[" + Repeat("1;", 3000) + "44m", 5, 5, 31},
    {"early reset overridden by late codes", 5, 5, 7, E + "[" + Repeat("0;", 200) + "1;31m", 5, 5, 12},
    {"late reset wins over early blink", 5, 5, 7, E + "[" + Repeat("5;", 300) + "0m", 5, 5, 7},
    {"bright first, resets after it", 5, 5, 7, E + "[1;" + Repeat("0;", 300) + "m", 5, 5, 7},
    {"resets first, bright last", 5, 5, 7, E + "[" + Repeat("0;", 300) + "1m", 5, 5, 15},
    {"reverse after many codes", 5, 5, 7, E + "[" + Repeat("31;", 300) + "7m", 5, 5, 0x40},
    {"H reads the first two of many", 10, 10, 7, E + "[3;4;" + Repeat("1;", 500) + "H", 4, 3, 7},
    // The parameter text bound: what fits acts, the excess is dropped, and
    // the sequence still ends at its final byte
    {"last code just inside the bound", 5, 5, 30, E + "[" + Repeat("0;", CsiParamsLimit / 2 - 1) + "1m", 5, 5, 15},
    {"code past the bound dropped", 5, 5, 30, E + "[" + Repeat("0;", CsiParamsLimit / 2) + "1mx", 6, 5, 7, 5, 5, "x."},
};

class AnsiFeed : public ScreenTest, public ::testing::WithParamInterface<TFeedCase> {};

TEST_P(AnsiFeed, LeavesCursorAttributeAndCells) {
    const TFeedCase& c = GetParam();
    SCOPED_TRACE(c.What);
    // Cursor and attribute are set after the fill, so the row starts from them whatever the fill
    // leaves. The dots tell untouched cells from blanked ones.
    FillScreen('.');
    ConGoto(Term, static_cast<std::uint8_t>(c.Col), static_cast<std::uint8_t>(c.Row));
    ConSetAttr(Term, c.Attr);
    TAnsiState st(*Term.Screen);
    // Must leave the cursor and attribute just set alone, and after it the saved position is home:
    // "u with no s" ends at 1,1, not at its start of 30,12.
    AnsiReset(st);
    for (unsigned char b : c.Bytes) AnsiFeedChar(st, b);
    EXPECT_EQ(ConCol(Term), c.EndCol);
    EXPECT_EQ(ConRow(Term), c.EndRow);
    EXPECT_EQ(ConGetAttr(Term), c.EndAttr);
    if (!c.Shows.empty()) {
        EXPECT_EQ(CellText(c.ShowCol, c.ShowRow, static_cast<int>(c.Shows.size())), c.Shows);
    }
    // A sequence still open would swallow the next bytes fed, so a row fails here even when its
    // cursor and cells agree.
    EXPECT_EQ(st.Parser.Mode, TEscMode::Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnsiFeed, ::testing::ValuesIn(FeedCases));

// The later reset must not recolour what is already drawn: A keeps bright brown on blue (0x1E, 30)
// and only B gets 7. The columns rely on the fixture starting with the cursor at 1,1.
TEST_F(ScreenTest, WrittenCharactersTakeTheAttributeOfTheirTime) {
    TAnsiState st(*Term.Screen);
    AnsiReset(st);
    for (unsigned char b : E + "[1;33;44mA" + E + "[0mB") AnsiFeedChar(st, b);
    EXPECT_EQ(CellText(1, 1, 2), "AB");
    EXPECT_EQ(ConAttrAt(Term, 1, 1), 30);
    EXPECT_EQ(ConAttrAt(Term, 2, 1), 7);
}

// Blue back on attribute 7 gives 23 (0x17). Columns 78 and 79 take it; column 80 is outside the
// erase and keeps the 7 of the fill.
TEST_F(ScreenTest, EraseToLineEndUsesTheCurrentAttribute) {
    FillScreen('.');
    ConGoto(Term, 78, 2);
    TAnsiState st(*Term.Screen);
    AnsiReset(st);
    for (unsigned char b : E + "[44m" + E + "[K") AnsiFeedChar(st, b);
    EXPECT_EQ(ConAttrAt(Term, 78, 2), 23);
    EXPECT_EQ(ConAttrAt(Term, 79, 2), 23);
    EXPECT_EQ(ConAttrAt(Term, 80, 2), 7);
}

// In a string LF only moves down, so column 10 stays. The same LF fed as a single byte goes to
// column 1, as the table row for LF alone shows.
TEST_F(ScreenTest, FeedStringAddsNoCarriageReturn) {
    ConGoto(Term, 10, 3);
    TAnsiState st(*Term.Screen);
    AnsiReset(st);
    AnsiFeedString(st, "\n");
    EXPECT_EQ(ConCol(Term), 10);
    EXPECT_EQ(ConRow(Term), 4);
}

// The bytes of a feed string are not recorded as previous: the CR before
// them still pairs with the LF after them, so no second CR is written.
TEST_F(ScreenTest, FeedStringLeavesPreviousAlone) {
    ConGoto(Term, 1, 3);
    TAnsiState st(*Term.Screen);
    AnsiReset(st);
    // The cursor is already in column 1, so the final column 3 comes from "ab" alone; a CR added
    // at the LF would make it 1.
    AnsiFeedChar(st, '\r');
    AnsiFeedString(st, "ab");
    AnsiFeedChar(st, '\n');
    EXPECT_EQ(ConCol(Term), 3);
    EXPECT_EQ(ConRow(Term), 4);
}

TEST_F(ScreenTest, LongSequenceKeepsParamsBounded) {
    TAnsiState st(*Term.Screen);
    AnsiReset(st);
    // 30000 characters of parameters and no final byte: the sequence has to stay open while the
    // stored text keeps to its limit. The first number has 14 digits, too many for 32 bits, and
    // reads as CsiParamMax.
    for (unsigned char b : E + "[" + Repeat("12345678901234;", 2000)) AnsiFeedChar(st, b);
    EXPECT_EQ(st.Parser.Mode, TEscMode::Sequence);
    EXPECT_LE(st.Parser.Params.size(), CsiParamsLimit);
    EXPECT_EQ(TCsiParams(st.Parser.Params).Next(), CsiParamMax);
}

struct TParamCase {
    const char* Params;
    std::vector<std::int32_t> Values;
};

// A "?" ends a number just as ";" does, so "?25" starts with an absent parameter, read as 0. "1;"
// gives one value because reading the 1 also takes its separator and leaves nothing; in "1;;" a
// second separator remains and yields a 0.
const TParamCase ParamCases[] = {
    {"1;33", {1, 33}},
    {";5", {0, 5}},
    {"?25", {0, 25}},
    {"1;", {1}},
    {"1;;", {1, 0}},
    {"", {0}},
    {"99999999999;2", {CsiParamMax, 2}},
    {"2147483647", {CsiParamMax}},
    {"007?8", {7, 8}},
    {"0000000000000000000042;1", {42, 1}},
};

TEST(CsiParams, TakesParametersInOrder) {
    for (const TParamCase& c : ParamCases) {
        TCsiParams params(c.Params);
        std::vector<std::int32_t> got;
        // Next comes before the Empty check, so that an empty text still yields its one value, 0.
        do {
            got.push_back(params.Next());
        } while (!params.Empty());
        EXPECT_EQ(got, c.Values) << "params '" << c.Params << "'";
    }
}

}  // namespace
