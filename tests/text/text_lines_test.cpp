// The lines of a text read and indexed a piece at a time: the same lines as
// splitting the whole text at once, wherever the pieces fall, from a file
// read or a sealed copy mapped, and what a file that changes while open gives.
#include "text/text_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "text/sealed_copies.h"

namespace {

constexpr std::size_t Piece = TTextLines::FirstBytes;

// The lines as a whole-text split gives them: ends at CR, LF or CR LF, none
// after a final end.
std::vector<std::string> Split(const std::string& data) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        lines.push_back(data.substr(start, i - start));
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < data.size()) lines.push_back(data.substr(start));
    return lines;
}

std::vector<std::string> All(TTextLines& text) {
    text.IndexAll();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < text.Known(); ++i) lines.emplace_back(text.Line(i));
    return lines;
}

// Lines asked for one at a time, as the rows of a scrolling window ask.
std::vector<std::string> OneByOne(TTextLines& text) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; text.Reach(i + 1); ++i) lines.emplace_back(text.Line(i));
    EXPECT_TRUE(text.Complete());
    return lines;
}

void WriteFile(const std::filesystem::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// `n` bytes of filler lines of 60 characters, so that a piece ends inside one.
std::string Filler(std::size_t n) {
    std::string s;
    while (s.size() < n) s += std::string(59, static_cast<char>('a' + s.size() / 60 % 26)) + "\n";
    s.resize(n);
    return s;
}

struct TCase {
    const char* Name;
    std::string Data;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

enum class TPath { Read, ReadLineByLine, Mapped };

std::string CrOnly(std::string s) {
    for (char& c : s)
        if (c == '\n') c = '\r';
    return s;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TCase, TPath>>& info) {
    static const char* const Paths[] = {"Read", "ReadLineByLine", "Mapped"};
    return std::string(std::get<0>(info.param).Name) + "_" + Paths[static_cast<int>(std::get<1>(info.param))];
}

class Pieces : public ::testing::TestWithParam<std::tuple<TCase, TPath>> {};

INSTANTIATE_TEST_SUITE_P(
    Table, Pieces,
    ::testing::Combine(
        ::testing::Values(
            TCase{"Empty", ""}, TCase{"OnlyALineEnd", "\r\n"}, TCase{"NoFinalLineEnd", "one\ntwo"},
            TCase{"MixedEnds", "a\rb\nc\r\nd\n\re\r\r"},
            TCase{"ByteTwentySixAndNulKept", std::string("a\x1a" "b\n\0c\n", 7)},
            TCase{"CrLfAcrossThePieceEdge", Filler(Piece - 1) + "\r\nnext\r\n"},
            TCase{"CrAloneAtThePieceEdge", Filler(Piece - 1) + "\rnext"},
            TCase{"LfAtThePieceEdge", Filler(Piece - 1) + "\nnext"},
            TCase{"LineLongerThanThreePieces", "head\n" + std::string(3 * Piece + 7, 'x') + "\ntail"},
            TCase{"ManyPiecesNoFinalEnd", Filler(5 * Piece + 123)},
            TCase{"CrOnlyManyPieces", CrOnly(Filler(3 * Piece))}),
        ::testing::Values(TPath::Read, TPath::ReadLineByLine, TPath::Mapped)),
    CaseName);

TEST_P(Pieces, GiveTheLinesOfTheWholeText) {
    const auto& [c, path] = GetParam();
    test_support::TTempDir dir("vesk-lines");
    const std::string file = (dir.Path / "text.txt").string();
    WriteFile(file, c.Data);
    TSealedCopies copies;
    if (path == TPath::Mapped) copies.Keep(file, c.Data.data(), c.Data.size());
    TTextLines text;
    ASSERT_TRUE(text.Open(copies.OpenForReading(file)));
    const std::vector<std::string> lines = path == TPath::ReadLineByLine ? OneByOne(text) : All(text);
    copies.Drop(file);
    EXPECT_EQ(lines, Split(c.Data));
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    EXPECT_EQ(text.Longest(), longest);
    EXPECT_EQ(text.CountOrGuess(), lines.size());
}

// The end first: the last lines read back from the end, numbered from the
// guess; then back a line at a time (ReadLineByLine: to the start, through
// the index) and the rest indexed: the same lines, and the top line read
// from the end gets its own number by where it starts.
TEST_P(Pieces, EndReadBackGivesTheLastLinesAndMeetsTheIndex) {
    const auto& [c, path] = GetParam();
    constexpr std::size_t Rows = 25;
    test_support::TTempDir dir("vesk-lines");
    const std::string file = (dir.Path / "text.txt").string();
    WriteFile(file, c.Data);
    TSealedCopies copies;
    if (path == TPath::Mapped) copies.Keep(file, c.Data.data(), c.Data.size());
    const std::vector<std::string> want = Split(c.Data);
    TTextLines text;
    ASSERT_TRUE(text.Open(copies.OpenForReading(file)));
    text.ReadTail(Rows);
    const std::size_t end = text.Reached();
    const std::size_t shown = std::min(Rows, want.size());
    for (std::size_t k = 1; k <= shown; ++k) {
        ASSERT_TRUE(text.Has(end - k)) << k;
        EXPECT_EQ(text.Line(end - k), want[want.size() - k]) << k;
    }
    std::size_t top = end - shown;
    std::size_t fromEnd = shown;
    const std::size_t steps = path == TPath::ReadLineByLine ? want.size() : 3;
    for (std::size_t k = 0; k < steps && fromEnd < want.size(); ++k) {
        top = text.Back(top - 1);
        ++fromEnd;
        ASSERT_TRUE(text.Has(top));
        ASSERT_EQ(text.Line(top), want[want.size() - fromEnd]) << fromEnd;
    }
    const std::size_t at = text.StartOf(top);
    EXPECT_EQ(All(text), want);
    copies.Drop(file);
    EXPECT_FALSE(text.HasTail());
    if (!want.empty()) {
        EXPECT_EQ(text.NumberAt(at), want.size() - fromEnd);
    }
}

TEST(TextLines, OpenIndexesOnlyTheFirstPieceAndGuessesTheCount) {
    test_support::TTempDir dir("vesk-lines");
    const std::string file = (dir.Path / "big.txt").string();
    const std::string data = Filler(40 * Piece);
    WriteFile(file, data);
    TTextLines text;
    ASSERT_TRUE(text.Open(file));
    EXPECT_FALSE(text.Complete());
    EXPECT_EQ(text.Known(), Piece / 60);
    const std::size_t count = Split(data).size();
    EXPECT_NEAR(static_cast<double>(text.CountOrGuess()), static_cast<double>(count), count * 0.01);
    EXPECT_TRUE(text.Reach(100));
    EXPECT_FALSE(text.Complete());
    text.IndexAll();
    EXPECT_EQ(text.Known(), count);
}

// The file is read as lines are wanted: what it holds when a piece is read
// is what shows; a file cut short ends the text, and never a crash.
TEST(TextLines, FileThatChangesWhileOpenShowsWhatEachReadFound) {
    test_support::TTempDir dir("vesk-lines");
    const std::string file = (dir.Path / "text.txt").string();
    const std::string data = Filler(4 * Piece);

    WriteFile(file, data);
    TTextLines cut;
    ASSERT_TRUE(cut.Open(file));
    ASSERT_EQ(truncate(file.c_str(), 100), 0);
    EXPECT_EQ(All(cut), Split(data.substr(0, Piece)));

    WriteFile(file, data);
    TTextLines grown;
    ASSERT_TRUE(grown.Open(file));
    std::ofstream(file, std::ios::binary | std::ios::app) << "added\n";
    EXPECT_EQ(All(grown), Split(data + "added\n"));
}

// A sealed copy cannot change, so it is mapped and the file replaced later
// does not show.
TEST(TextLines, SealedCopyIsWhatShowsWhateverTheFileBecomes) {
    test_support::TTempDir dir("vesk-lines");
    const std::string file = (dir.Path / "text.txt").string();
    const std::string data = Filler(3 * Piece);
    WriteFile(file, data);
    TSealedCopies copies;
    copies.Keep(file, data.data(), data.size());
    TTextLines text;
    ASSERT_TRUE(text.Open(copies.OpenForReading(file)));
    WriteFile(file, "replaced\n");
    EXPECT_EQ(All(text), Split(data));
    copies.Drop(file);
}

TEST(TextLines, LinesInMemoryAreCompleteAndJoinWithLineFeeds) {
    TTextLines text(std::vector<std::string>{"|14one", "", "three"});
    EXPECT_TRUE(text.Complete());
    EXPECT_EQ(text.Known(), 3u);
    EXPECT_EQ(text.Joined(), "|14one\n\nthree\n");
    EXPECT_EQ(text.LineAt(text.Span(1, 3).data() + 2), 2u);
    EXPECT_TRUE(TTextLines().Empty());
}

}  // namespace
