// The shelf in the process: the small view of a logo, cell by cell, and the
// tracks of every issue on a shelf numbered in turn for the web room.
#include "shell/issue_shelf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/issue.h"
#include "shell/magazine.h"

namespace {

const std::string SourceDir = VESK_SOURCE_DIR;

struct TViewCase {
    const char* Name;
    unsigned char UpperCh, LowerCh;      // the two rows of the first two columns
    std::uint8_t UpperAttr, LowerAttr;
    bool Ascii;
    TCharInfo Cell;                      // the view's first cell
};

void PrintTo(const TViewCase& c, std::ostream* os) { *os << c.Name; }

class SmallViewCell : public ::testing::TestWithParam<TViewCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, SmallViewCell,
    ::testing::Values(
        // A red block over a blue background: the upper half red on blue.
        TViewCase{"BlockOverBackground", 219, ' ', 0x04, 0x10, false, {0x14, 223}},
        // A bright lower colour cannot be a background: a lower half block.
        TViewCase{"BrightBelow", ' ', 219, 0x07, 0x0C, false, {0x0C, 220}},
        // Both bright: the lower one is taken dark.
        TViewCase{"BothBright", 219, 219, 0x0E, 0x09, false, {0x1E, 223}},
        TViewCase{"OneDarkColour", ' ', ' ', 0x20, 0x20, false, {0x20, ' '}},
        TViewCase{"OneBrightColour", 219, 219, 0x0B, 0x0B, false, {0x0B, 219}},
        // Letters count half: grey letters on black still show, as grey.
        TViewCase{"LettersOverBlack", 'A', 'b', 0x07, 0x07, false, {0x70, ' '}},
        TViewCase{"AsciiSolid", 219, 219, 0x0A, 0x0A, true, {0x0A, '@'}},
        TViewCase{"AsciiHalf", 'x', 'y', 0x07, 0x07, true, {0x07, '+'}},
        TViewCase{"AsciiEmpty", ' ', ' ', 0x07, 0x07, true, {0x07, ' '}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(SmallViewCell, StandsForTwoColumnsOfTwoRows) {
    const TViewCase& c = GetParam();
    TCanvas art;
    art.ClearAll();
    for (std::uint8_t col : {1, 2}) {
        art.PutTextAt(col, 1, c.UpperAttr, TText::Of(c.UpperCh));
        art.PutTextAt(col, 2, c.LowerAttr, TText::Of(c.LowerCh));
    }
    const std::vector<TCharInfo> view = SmallView(art, c.Ascii);
    ASSERT_EQ(view.size(), static_cast<std::size_t>(SmallViewCols * SmallViewRows));
    EXPECT_EQ(view[0].Ch, c.Cell.Ch);
    EXPECT_EQ(view[0].Attr, c.Cell.Attr);
    // The rest of the picture is blank.
    EXPECT_EQ(view[1].Ch, ' ');
    EXPECT_EQ(view[1].Attr & 0xF0, 0);
}

// The last row of the view has only row 25 of the art above its middle.
TEST(SmallView, TheLastRowHasRowTwentyFiveOnTop) {
    TCanvas art;
    art.ClearAll();
    art.PutTextAt(1, 25, 0x04, TText::Of(219));
    art.PutTextAt(2, 25, 0x04, TText::Of(219));
    const std::vector<TCharInfo> view = SmallView(art, false);
    const TCharInfo last = view[static_cast<std::size_t>((SmallViewRows - 1) * SmallViewCols)];
    EXPECT_EQ(last.Ch, 223);
    EXPECT_EQ(last.Attr, 0x04);
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Issue 01's five tracks come first, then the sample's one; a cue of the
// sample's track names it as the shelf's sixth.
TEST(ShelfTracks, AreNumberedAcrossTheIssues) {
    TMagazine m;
    TIssueShelf shelf;
    LoadShelfFolders(shelf, m, {SourceDir + "/issues/01", SourceDir + "/issues/sample"});
    ASSERT_TRUE(shelf.Shown());
    EXPECT_EQ(m.Issue.Title, "VESK emag");
    const std::vector<const TResource*> modules = ShelfTrackModules(shelf);
    ASSERT_EQ(modules.size(), 6u);
    ASSERT_NE(modules[0], nullptr);
    ASSERT_NE(modules[5], nullptr);
    EXPECT_EQ(std::string(modules[0]->Bytes, modules[0]->Size), FileBytes(SourceDir + "/issues/01/music1.mod"));
    EXPECT_EQ(std::string(modules[5]->Bytes, modules[5]->Size), FileBytes(SourceDir + "/issues/sample/tune.mod"));

    OpenShelfIssue(shelf, m, 1);
    EXPECT_EQ(m.Issue.Title, "vesk sample issue");
    EXPECT_EQ(&m.Store(), shelf.Issues[1].Store);
    EXPECT_EQ(m.Music.CueTrackBase, 5);
    EXPECT_EQ(m.ReadingPlaces.Issue, "vesk-sample");
    CloseShelfIssue(shelf, m);
    OpenShelfIssue(shelf, m, 0);
    EXPECT_EQ(m.Issue.Title, "VESK emag");
    EXPECT_EQ(m.Music.CueTrackBase, 0);
    EXPECT_EQ(m.ReadingPlaces.Issue, "vesk");
    CloseShelfIssue(shelf, m);
}

}  // namespace
