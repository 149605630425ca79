/*
 * Draws menu boxes, windows and panels into the terminal's screen model at fixed 1-based
 * coordinates, then reads single cells back and compares their characters and attributes. Two
 * parameter tables cover where a title lands and which colour each part of a raised or sunken
 * frame gets; the other tests set up their own case. Attributes are background x 16 + foreground,
 * so 127 is 7 x 16 + 15. Where stray or absent drawing matters, the screen is first filled with a
 * known pattern, because untouched cells can be recognised only against it.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/widgets_viewer/widget_fixture.h"
#include "widgets/menu_box.h"

namespace {

using MenuBoxTest = WidgetTest;

struct TTitleCase {
    int Align;
    int First;           // column where "Help" starts, 0 when it is not written
    std::string TopRow;  // columns 10-29 afterwards
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the failing case instead
// of dumping the struct's bytes.
void PrintTo(const TTitleCase& c, std::ostream* os) { *os << "align " << c.Align; }

class TitlePlacement : public WidgetTest, public ::testing::WithParamInterface<TTitleCase> {};

// The default style 6 top row of a box from column 10 to 29.
const std::string Frame = Repeat(219, 1) + Repeat(223, 18) + Repeat(220, 1);

// Turns a screen column into an index of a row that starts at column 10: column 18 becomes index
// 8. As many characters are replaced as are put in, so the row stays 20 long while the text fits.
std::string Over(std::string row, int first, const std::string& s) {
    row.replace(static_cast<std::size_t>(first - 10), s.size(), s);
    return row;
}

// The inner width is columns 11-28, 18 cells. Alignment 0 centres: 11 + (18 - 4) / 2 = 18; 1
// starts at 11; 2 ends at 28, so it starts at 25. Alignments 4-6 replace the whole top row,
// corners included, and 3 and 7 write no title.
INSTANTIATE_TEST_SUITE_P(Help, TitlePlacement,
                         ::testing::Values(TTitleCase{0, 18, Over(Frame, 18, "Help")},
                                           TTitleCase{1, 11, Over(Frame, 11, "Help")},
                                           TTitleCase{2, 25, Over(Frame, 25, "Help")}, TTitleCase{3, 0, Frame},
                                           TTitleCase{4, 10, Repeat(' ', 8) + "Help" + Repeat(' ', 8)},
                                           TTitleCase{5, 10, "Help" + Repeat(' ', 16)},
                                           TTitleCase{6, 10, Repeat(' ', 16) + "Help"}, TTitleCase{7, 0, Frame}));

TEST_P(TitlePlacement, OnABoxFromColumn10To29) {
    const TTitleCase& c = GetParam();
    TMenuBox box;
    box.Header = "Help";
    box.HeaderAlign = static_cast<std::uint8_t>(c.Align);
    box.Draw(Term, 10, 5, 29, 9);

    EXPECT_EQ(CellText(10, 5, 20), c.TopRow);
    // Title cells in HeaderAttr; the frame keeps its own attributes.
    const bool bar = c.Align >= 4 && c.Align <= 6;
    for (int col = 10; col <= 29; ++col) {
        // With a bar the blanks around the word take the title's colour too, so First plays no
        // part for alignments 4-6.
        const bool title = bar || (c.First != 0 && col >= c.First && col < c.First + 4);
        // Only the right corner is dark in a default raised box; the rest of the top row is light.
        const int frame = col == 29 ? 120 : 127;
        EXPECT_EQ(CellAt(col, 5).Attr, title ? 31 : frame) << "column " << col;
    }
}

TEST_F(MenuBoxTest, TitleLongerThanTheInnerWidthStartsLeftOfTheFrame) {
    TMenuBox box;
    box.Header = "ABCDEFGHIJKL";  // 12 characters over an inner width of 7: excess 5
    box.Draw(Term, 20, 5, 28, 8);
    // The title fills columns 19-30, past both frame edges at 20 and 28, so it is neither cut nor
    // shifted to fit.
    EXPECT_EQ(CellText(19, 5, 12), "ABCDEFGHIJKL");  // 21 + (7 - 12) div 2 = 19
}

struct TAttrCase {
    bool Sunken;
    // Expected attributes of: top-left, top line, top-right, left side,
    // inside, right side, bottom-left, bottom line, bottom-right.
    int Parts[9];
};

void PrintTo(const TAttrCase& c, std::ostream* os) { *os << (c.Sunken ? "sunken" : "raised"); }

class FrameAttributes : public WidgetTest, public ::testing::WithParamInterface<TAttrCase> {};

// The four fields get the distinct values 1-4, so each number names the field a part used. Sunken
// is not a plain swap of light and dark: the top line goes from 1 to 4, the bottom line from 2 to
// 3.
INSTANTIATE_TEST_SUITE_P(RaisedAndSunken, FrameAttributes,
                         ::testing::Values(TAttrCase{false, {1, 1, 4, 1, 1, 2, 3, 2, 2}},
                                           TAttrCase{true, {4, 4, 1, 2, 2, 1, 2, 3, 3}}));

TEST_P(FrameAttributes, EachPartTakesItsAttribute) {
    TMenuBox box;
    box.LightAttr = 1;
    box.DarkAttr = 2;
    box.LightAttr2 = 3;
    box.DarkAttr2 = 4;
    box.Shadow = false;
    box.Sunken = GetParam().Sunken;
    box.Draw(Term, 10, 5, 20, 9);
    // Same order as Parts; the two arrays are matched by index.
    const int cells[9][2] = {{10, 5}, {15, 5}, {20, 5}, {10, 7}, {15, 7}, {20, 7}, {10, 9}, {15, 9}, {20, 9}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(CellAt(cells[i][0], cells[i][1]).Attr, GetParam().Parts[i]) << "part " << i;
    EXPECT_EQ(CellAt(15, 7).Ch, ' ');
}

TEST_F(MenuBoxTest, EveryStyleDrawsItsEightCharacters) {
    const unsigned char styles[8][8] = {
        {218, 196, 191, 179, 179, 192, 196, 217}, {201, 205, 187, 186, 186, 200, 205, 188},
        {214, 196, 183, 186, 186, 211, 196, 189}, {213, 205, 184, 179, 179, 212, 205, 190},
        {219, 223, 219, 219, 219, 219, 220, 219}, {219, 223, 220, 219, 219, 223, 220, 219},
        {32, 32, 32, 32, 32, 32, 32, 32},         {46, 45, 46, 124, 124, 96, 45, 39},
    };
    // Same order as the columns of the styles table. The inside cell (15, 7) is left out, as it is
    // not part of the frame.
    const int cells[8][2] = {{10, 5}, {15, 5}, {20, 5}, {10, 7}, {20, 7}, {10, 9}, {15, 9}, {20, 9}};
    for (int style = 1; style <= 8; ++style) {
        // Refilled for each style, so that nothing drawn by the previous one can satisfy the
        // check; the blanks of style 7 show only against the x.
        FillScreen('x');
        TMenuBox box;
        box.FrameStyle = static_cast<std::uint8_t>(style);
        box.Draw(Term, 10, 5, 20, 9);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(CellAt(cells[i][0], cells[i][1]).Ch, styles[style - 1][i]) << "style " << style << " part " << i;
    }
}

TEST_F(MenuBoxTest, TwoRowBoxHasOnlyTopAndBottomLines) {
    FillScreen('x');
    TMenuBox box;
    box.Shadow = false;
    box.FrameStyle = 1;
    box.Draw(Term, 10, 5, 15, 6);
    // Eight columns from 9 reach one cell past each side of the box, and rows 4 and 7 lie just
    // outside it.
    EXPECT_EQ(CellText(9, 4, 8), "xxxxxxxx");
    EXPECT_EQ(CellText(9, 5, 8), "x" + Repeat(218, 1) + Repeat(196, 4) + Repeat(191, 1) + "x");
    EXPECT_EQ(CellText(9, 6, 8), "x" + Repeat(192, 1) + Repeat(196, 4) + Repeat(217, 1) + "x");
    EXPECT_EQ(CellText(9, 7, 8), "xxxxxxxx");
}

TEST_F(MenuBoxTest, WithoutThreeDRaisedAndSunkenLookTheSame) {
    for (const bool sunken : {false, true}) {
        // A new box for each pass, because Draw overwrites attribute fields when ThreeD is off and
        // the second pass would start from the changed ones.
        TMenuBox box;
        box.ThreeD = false;
        box.Sunken = sunken;
        box.Shadow = false;
        box.Draw(Term, 10, 5, 20, 9);
        for (int row = 5; row <= 9; ++row)
            for (int col = 10; col <= 20; ++col) EXPECT_EQ(CellAt(col, row).Attr, 127) << col << "," << row;
        // Turning ThreeD off changes the fields for good.
        EXPECT_EQ(box.DarkAttr, 127);
        EXPECT_EQ(box.LightAttr2, 127);
        EXPECT_EQ(box.DarkAttr2, 127);
    }
}

TEST_F(MenuBoxTest, ShadowKeepsTheCharactersUnderIt) {
    // Neighbouring columns hold different letters, so a character moved sideways by the shadow
    // would be noticed, not just one erased.
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            Term.Screen->Cells.Rows[row - 1].Cells[col - 1] = {7, static_cast<std::uint8_t>('a' + col % 26)};
    // Values unlike those Draw works with, so the checks at the end prove that cursor and
    // attribute are put back.
    ConGoto(Term, 3, 3);
    ConSetAttr(Term, 30);
    TMenuBox box;
    box.Draw(Term, 10, 5, 20, 9);

    // The shadow is the box moved two columns right and one row down, less what the box covers:
    // columns 21-22 on rows 6-10, and row 10 from column 12. Cells (21, 5) and (10, 10) therefore
    // stay lit.
    const auto shadowed = [](int col, int row) {
        return (row >= 6 && row <= 10 && (col == 21 || col == 22)) || (row == 10 && col >= 12 && col <= 22);
    };
    for (int row = 4; row <= 11; ++row)
        for (int col = 8; col <= 24; ++col) {
            const bool inBox = col >= 10 && col <= 20 && row >= 5 && row <= 9;
            if (inBox) continue;
            const TCharInfo cell = CellAt(col, row);
            EXPECT_EQ(cell.Ch, 'a' + col % 26) << col << "," << row;
            EXPECT_EQ(cell.Attr, shadowed(col, row) ? 0 : 7) << col << "," << row;
        }
    EXPECT_EQ(ConCol(Term), 3);
    EXPECT_EQ(ConRow(Term), 3);
    EXPECT_EQ(ConGetAttr(Term), 30);
}

TEST_F(MenuBoxTest, DrawWindowPaintsPanelAndSunkenFrame) {
    FillScreen('x');
    // The last argument is the background behind the window: with 0 the top edge is 0 x 16 + 15 =
    // 15 and the bottom edge 0 x 16 + 8 = 8.
    DrawWindow(Term, 10, 5, 50, 20, 0);

    // Nothing outside rows 5-20 and columns 10-50.
    EXPECT_EQ(CellText(9, 5, 1) + CellText(51, 5, 1) + CellText(10, 4, 1) + CellText(10, 21, 1), "xxxx");
    EXPECT_EQ(CellText(10, 5, 41), Repeat(220, 41));
    EXPECT_EQ(CellAt(10, 5).Attr, 15);
    EXPECT_EQ(CellText(10, 20, 41), Repeat(223, 41));
    EXPECT_EQ(CellAt(50, 20).Attr, 8);
    // The blue title row between its two edge cells.
    EXPECT_EQ(CellAt(10, 6).Ch, 221);
    EXPECT_EQ(CellAt(10, 6).Attr, 31);
    EXPECT_EQ(CellAt(50, 6).Ch, 222);
    EXPECT_EQ(CellAt(50, 6).Attr, 24);
    EXPECT_EQ(CellText(11, 6, 39), Repeat(' ', 39));
    EXPECT_EQ(CellAttrs(11, 6, 39), std::vector<int>(39, 24));
    // Panel edges beside the frame.
    for (int row = 7; row <= 19; ++row) {
        EXPECT_EQ(CellAt(10, row).Ch, 221);
        EXPECT_EQ(CellAt(10, row).Attr, 127);
        EXPECT_EQ(CellAt(50, row).Ch, 222);
        EXPECT_EQ(CellAt(50, row).Attr, 120);
    }
    // The sunken single-line frame over columns 11-49, rows 7-19.
    EXPECT_EQ(CellText(11, 7, 39), Repeat(218, 1) + Repeat(196, 37) + Repeat(191, 1));
    EXPECT_EQ(CellText(11, 19, 39), Repeat(192, 1) + Repeat(196, 37) + Repeat(217, 1));
    // The colours follow the sunken row of the FrameAttributes table: left side, inside and
    // bottom-left corner dark (120), right side and bottom line light (127).
    EXPECT_EQ(CellAt(11, 7).Attr, 120);
    EXPECT_EQ(CellAt(49, 7).Attr, 127);
    EXPECT_EQ(CellAt(11, 12).Ch, 179);
    EXPECT_EQ(CellAt(11, 12).Attr, 120);
    EXPECT_EQ(CellAt(30, 12).Attr, 120);
    EXPECT_EQ(CellAt(49, 12).Attr, 127);
    EXPECT_EQ(CellAt(11, 19).Attr, 120);
    EXPECT_EQ(CellAt(30, 19).Attr, 127);
    // No shadow, and the current attribute is left at 7.
    EXPECT_EQ(CellAt(51, 21).Attr, 7);
    EXPECT_EQ(ConGetAttr(Term), 7);
}

TEST_F(MenuBoxTest, PanelTakesTheSurroundingBackground) {
    DrawPanel(Term, 10, 5, 20, 9, 1);
    EXPECT_EQ(CellAt(15, 5).Attr, 31);  // 1 x 16 + 15
    EXPECT_EQ(CellAt(15, 9).Attr, 24);  // 1 x 16 + 8
    // The given background reaches only the edge rows; the inside keeps 7 x 16 + 0.
    EXPECT_EQ(CellAt(15, 7).Attr, 112);
}

}  // namespace
