// What a row of the viewer shows of a line: columns counted as drawn, the
// colour codes before the cut still colouring what follows it.
#include <gtest/gtest.h>

#include <string>

#include "text/visible_part.h"

namespace {

struct TPartCase {
    const char* Name;
    std::string Line;
    std::size_t From, Columns;
    std::string Part;
};

void PrintTo(const TPartCase& c, std::ostream* os) { *os << c.Name; }

class VisiblePartOf : public ::testing::TestWithParam<TPartCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, VisiblePartOf,
    ::testing::Values(TPartCase{"PlainLineCutToTheColumns", "abcdefgh", 0, 5, "abcde"},
                      TPartCase{"PlainLineScrolled", "abcdefgh", 2, 3, "cde"},
                      // Codes take no column: as many letters as a plain line.
                      TPartCase{"CodesInsideCountNothing", "|14Hello |07world!", 0, 11, "|14Hello |07world"},
                      TPartCase{"CodesBeforeTheCutKeepTheirColour", "|14abc|07defgh", 4, 3, "|07efg"},
                      TPartCase{"ForegroundAfterBackground", "|17|14ab|07cd", 3, 5, "|17|07d"},
                      TPartCase{"BackgroundAfterForeground", "|14ab|18cd", 3, 5, "|14|18d"},
                      TPartCase{"CodeRightAtTheCutStartsThePart", "ab|12cdef", 2, 2, "|12cd"},
                      // A code right after the last column shown colours the padding.
                      TPartCase{"CodeAfterTheLastColumnIsKept", "abc|12def", 0, 3, "abc|12"},
                      TPartCase{"CodeAfterTheNextCharacterIsNot", "abcd|12ef", 0, 3, "abc"},
                      TPartCase{"ScrolledPastTheEndKeepsTheLastColours", "|14ab|20", 5, 3, "|14|20"},
                      // A "|" among the last two characters is a character.
                      TPartCase{"PipeAtTheEndIsShown", "ab|", 1, 5, "b|"},
                      TPartCase{"PipeAndOneCharacterAtTheEndAreShown", "ab|1", 0, 3, "ab|"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(VisiblePartOf, ShowsTheColumnsWithTheColoursInForce) {
    const TPartCase& c = GetParam();
    EXPECT_EQ(VisiblePart(c.Line, c.From, c.Columns).Str(), c.Part);
}

TEST(VisibleColumns, CountWhatIsDrawn) {
    EXPECT_EQ(VisibleWidth("|14Hi|07 there"), 8u);
    EXPECT_EQ(VisibleWidth("ab|"), 3u);
    EXPECT_EQ(VisibleWidth(""), 0u);
    EXPECT_EQ(VisibleColumnOf("|14Then|07 we", 10), 4u);  // index 10 is the blank after "|07"
    EXPECT_EQ(VisibleColumnOf("|14Then", 0), 0u);
    EXPECT_EQ(VisibleColumnOf("ab", 9), 2u);  // past the end: the whole line
    EXPECT_EQ(IndexOfColumn("|14Then|07 we", 4), 10u);  // the blank, after "|07"
    EXPECT_EQ(IndexOfColumn("|14Then", 0), 3u);
    EXPECT_EQ(IndexOfColumn("ab|14", 2), 5u);  // narrower: the length
}

// A line longer than a text value: what is shown is still found by column.
TEST(VisibleColumns, LongLinesAreMeasuredWhole) {
    std::string line;
    for (int i = 0; i < 200; ++i) line += "|1" + std::to_string(i % 6) + "x";
    EXPECT_EQ(VisibleWidth(line), 200u);
    EXPECT_EQ(VisiblePart(line, 190, 3).Str(), "|13|14x|15x|10x|11");  // the code before the next column, too
}

}  // namespace
