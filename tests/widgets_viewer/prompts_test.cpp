#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/term_output/write_capture.h"
#include "tests/widgets_viewer/widget_fixture.h"
#include "text/text_helpers.h"
#include "widgets/prompts.h"

namespace {

const std::string Left = "\x1b[D";
const std::string Right = "\x1b[C";
const std::string Home = "\x1b[1~";
const std::string End = "\x1b[4~";
const std::string Delete = "\x1b[3~";

class LineInputTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        EndKeys = TText::Of(13);
        EndKeysExt.Clear();
    }
};

struct TEditCase {
    const char* Name;
    std::string Default;
    int Width;
    std::string Keys;
    std::string Result;
    int CursorCol;   // the field starts at column 10
    bool Changed;
};

void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.Name; }

class LineInputKeys : public LineInputTest, public ::testing::WithParamInterface<TEditCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, LineInputKeys,
    ::testing::Values(
        TEditCase{"EmptyDefault", "", 49, "\r", "", 10, false},
        TEditCase{"Typing", "", 49, "abc\r", "abc", 13, true},
        TEditCase{"InsertInTheMiddle", "abcd", 10, Left + Left + "X\r", "abXcd", 13, true},
        TEditCase{"FullFieldTakesNothing", "abcde", 5, "z\r", "abcde", 15, false},
        TEditCase{"FullFieldInTheMiddle", "abcde", 5, Home + "z\r", "abcde", 10, false},
        TEditCase{"BackspaceAtStart", "abc", 10, Home + "\x7f\r", "abc", 10, false},
        TEditCase{"DeleteAtEnd", "abc", 10, Delete + "\r", "abc", 13, false},
        TEditCase{"BackspaceInTheMiddle", "abcd", 10, Left + "\x7f\r", "abd", 12, true},
        TEditCase{"DeleteInTheMiddle", "abcd", 10, Home + Right + Delete + "\r", "acd", 11, true},
        TEditCase{"CtrlYEmptiesTheField", "hello", 10, "\x19\r", "", 10, true},
        TEditCase{"CtrlYThenTyping", "hello", 10, "\x19ok\r", "ok", 12, true},
        // Two escape bytes in a row decode as two Escape keys without a pause.
        TEditCase{"EscapeAndTabIgnored", "", 10, "ab\x1b\x1b\tc\r", "abc", 13, true},
        TEditCase{"LeftStopsAtStart", "ab", 10, Left + Left + Left + "x\r", "xab", 11, true},
        TEditCase{"RightStopsAtEnd", "ab", 10, Home + Right + Right + Right + "x\r", "abx", 13, true},
        TEditCase{"EndAfterHome", "ab", 10, Home + End + "x\r", "abx", 13, true},
        TEditCase{"RetypedSameTextIsNoChange", "ab", 10, "\x7f" "b\r", "ab", 12, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(LineInputKeys, EditsAndShowsTheField) {
    const TEditCase& c = GetParam();
    FillScreen('x');
    SendKeys(c.Keys);
    const TText result = LineInput(10, 5, static_cast<std::uint8_t>(c.Width), static_cast<std::uint8_t>(c.Width), 112,
                                   120, 176, c.Default);

    EXPECT_EQ(result.Str(), c.Result);
    EXPECT_EQ(InputChanged, c.Changed);
    EXPECT_EQ(LastEndKey, 13);
    EXPECT_EQ(ConCol(), c.CursorCol);
    EXPECT_EQ(ConRow(), 5);
    EXPECT_EQ(ConGetAttr(), 112);
    // The text in attr, fill characters in fillAttr after it, nothing beyond.
    const int len = static_cast<int>(c.Result.size());
    EXPECT_EQ(CellText(10, 5, c.Width), c.Result + Repeat(176, c.Width - len));
    std::vector<int> attrs(static_cast<std::size_t>(c.Width), 120);
    std::fill_n(attrs.begin(), len, 112);
    EXPECT_EQ(CellAttrs(10, 5, c.Width), attrs);
    if (10 + c.Width <= 80) {
        EXPECT_EQ(CellAt(10 + c.Width, 5).Ch, 'x');
    }
}

TEST_F(LineInputTest, EmptyFieldShowsFillCharactersAndCursorAtItsStart) {
    SendKeys("\r");
    LineInput(18, 14, 49, 49, 112, 120, 176, "");
    EXPECT_EQ(CellText(18, 14, 49), Repeat(176, 49));
    EXPECT_EQ(CellAttrs(18, 14, 49), std::vector<int>(49, 120));
    EXPECT_EQ(ConCol(), 18);
}

TEST_F(LineInputTest, DefaultIsCutTo80Characters) {
    SendKeys("\r");
    const TText result = LineInput(1, 5, 80, 80, 112, 120, 176, std::string(90, 'a'));
    EXPECT_EQ(result.Str(), std::string(80, 'a'));
    EXPECT_FALSE(InputChanged);   // compared with the default after its cut
    EXPECT_EQ(CellText(1, 5, 80), std::string(80, 'a'));
}

TEST_F(LineInputTest, EndKeySettingsDecideWhatEndsTheInput) {
    EndKeys = TText::Of(13);
    EndKeys += 27;
    EndKeysExt = TText::Of(59);
    SendKeys("a\x1b\x1b");   // the first of two Escape keys ends it
    EXPECT_EQ(LineInput(10, 5, 10, 10, 112, 120, 176, "").Str(), "a");
    EXPECT_EQ(LastEndKey, 27);

    SendKeys("b\x1b[[A");   // F1
    EXPECT_EQ(LineInput(10, 5, 10, 10, 112, 120, 176, "").Str(), "b");
    EXPECT_EQ(LastEndKey, 59);
}

// The frame's cells as runs of count x character in attribute; Skip keeps the
// cell, Reset is the terminal's reset colours (light grey on black).
constexpr int Skip = -1;
constexpr int Reset = -2;
struct TRun {
    int Count, Ch, Attr;
};

const std::vector<std::vector<TRun>> FrameRuns = {
    {{1, 220, 15}, {1, 219, 15}, {2, 223, 15}, {1, 223, 7}, {1, 223, 15}, {1, 223, 7}, {1, 178, 7}, {4, 223, 7},
     {1, 223, 8}, {1, 223, 7}, {23, 223, 8}, {1, 223, 7}, {4, 223, 8}, {1, 32, 8}, {3, 223, 8}, {2, 177, 8},
     {5, 223, 8}, {1, 219, 8}, {1, 220, 8}},
    {{1, 178, Reset}, {1, 0, Skip}, {1, 220, 7}, {13, 219, 7}, {16, 32, 112}, {20, 219, 7}, {1, 220, 7},
     {1, 0, Skip}, {1, 219, 8}},
    {{1, 219, 8}, {1, 0, Skip}, {50, 32, 112}, {1, 219, 7}, {1, 0, Skip}, {1, 223, 127}},
    {{1, 219, 8}, {1, 0, Skip}, {1, 223, 7}, {49, 219, 7}, {1, 223, 7}, {1, 0, Skip}, {1, 219, 15}},
    {{1, 223, 8}, {1, 219, 8}, {4, 220, 8}, {1, 32, 8}, {1, 220, 8}, {2, 178, 8}, {28, 220, 8}, {1, 220, 7},
     {2, 220, 8}, {1, 220, 7}, {1, 220, 8}, {1, 220, 7}, {2, 176, 112}, {2, 220, 7}, {2, 220, 15}, {1, 220, 7},
     {2, 220, 15}, {1, 176, 112}, {1, 223, 15}},
};

// The frame is checked twice: on a terminal emulator fed the bytes written
// (replayed on a pty with cat), and in Screen's cell model, which must hold
// the same cells so that a later repaint of the screen shows the frame again.
TEST(PromptFrameTest, ShowsEveryCellOfItsRuns) {
    std::unique_ptr<TOutput> owned;
    const TWrites writes = CaptureWrites([&] {
        owned = std::make_unique<TOutput>(true);
        Screen = owned.get();
        for (std::uint8_t row = 1; row <= 25; ++row) ConWriteAt(1, row, 7, RepeatChar('x', 80));
        ConGoto(3, 4);
        PromptFrame(15, 12);
    });
    EXPECT_EQ(Screen->CurAttr, 7);
    EXPECT_EQ(ConCol(), 3);
    EXPECT_EQ(ConRow(), 4);
    for (int r = 0; r < 5; ++r) {
        int col = 15;
        for (const TRun& run : FrameRuns[static_cast<std::size_t>(r)])
            for (int k = 0; k < run.Count; ++k, ++col) {
                const auto c = static_cast<std::uint8_t>(col);
                const auto y = static_cast<std::uint8_t>(12 + r);
                const bool skip = run.Attr == Skip;
                EXPECT_EQ(ConCharAt(c, y), skip ? 'x' : run.Ch) << "model row " << r << " column " << col;
                EXPECT_EQ(ConAttrAt(c, y), skip || run.Attr == Reset ? 7 : run.Attr)
                    << "model row " << r << " column " << col;
            }
        EXPECT_EQ(ConCharAt(70, static_cast<std::uint8_t>(12 + r)), 'x');
    }
    CaptureWrites([&] { owned.reset(); });
    Screen = nullptr;

    const std::string bytes = Joined(writes);
    char path[] = "/tmp/vesk-frame-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    TPtySession term;
    ASSERT_TRUE(term.Start("/bin/cat", {path}));
    ASSERT_TRUE(term.WaitExit());
    unlink(path);

    for (int r = 0; r < 5; ++r) {
        int col = 15;
        for (const TRun& run : FrameRuns[static_cast<std::size_t>(r)])
            for (int k = 0; k < run.Count; ++k, ++col) {
                const TScreenCell cell = term.Cell(col, 12 + r);
                const bool skip = run.Attr == Skip;
                EXPECT_EQ(cell.Ch, skip ? 'x' : run.Ch) << "row " << r << " column " << col;
                EXPECT_EQ(cell.Attr(), skip || run.Attr == Reset ? 7 : run.Attr) << "row " << r << " column " << col;
            }
        EXPECT_EQ(col, 70);
        EXPECT_EQ(term.Cell(14, 12 + r).Ch, 'x');
        EXPECT_EQ(term.Cell(70, 12 + r).Ch, 'x');
    }
}

using PromptBoxTest = LineInputTest;

struct TAnswerCase {
    const char* Name;
    std::string Choice;   // keys after the text's Enter
    int Result;
    int Lit;              // the button shown selected at the end: 1 YES, 0 NO
};

void PrintTo(const TAnswerCase& c, std::ostream* os) { *os << c.Name; }

class PromptBoxAnswers : public PromptBoxTest, public ::testing::WithParamInterface<TAnswerCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, PromptBoxAnswers,
    ::testing::Values(TAnswerCase{"EnterIsNo", "\r", 0, 0}, TAnswerCase{"LowerY", "y", 1, 0},
                      TAnswerCase{"UpperY", "Y", 1, 0}, TAnswerCase{"BlankThenEnter", " \r", 1, 1},
                      TAnswerCase{"BlankTwiceThenEnter", "  \r", 0, 0},
                      TAnswerCase{"LeftRightEnter", Left + Right + "\r", 0, 0},
                      TAnswerCase{"LeftEnter", Left + "\r", 1, 1}, TAnswerCase{"N", Left + "n", 0, 1},
                      TAnswerCase{"EscapeDoesNotClose", "\x1b\x1by", 1, 0},
                      TAnswerCase{"OtherKeysDoNothing", "q5" + Left + "\r", 1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(PromptBoxAnswers, GivesTheChosenAnswerAndKeepsTheText) {
    ConGoto(7, 3);
    ConSetAttr(30);
    TText text = "old";
    std::int32_t result = -1;
    WithKeys({"\x19" "abc\r", GetParam().Choice}, [&] { result = PromptBox(15, 12, 67, 17, "Prompt:", text); });

    EXPECT_EQ(result, GetParam().Result);
    EXPECT_EQ(text.Str(), "abc");
    EXPECT_EQ(ConCol(), 7);
    EXPECT_EQ(ConRow(), 3);
    EXPECT_EQ(ConGetAttr(), 30);
    // The selected button is lit, the other plain.
    const bool yes = GetParam().Lit == 1;
    EXPECT_EQ(CellText(36, 15, 5), " YES ");
    EXPECT_EQ(CellText(46, 15, 4), " NO ");
    EXPECT_EQ(CellAt(37, 15).Attr, yes ? 63 : 120);
    EXPECT_EQ(CellAt(47, 15).Attr, yes ? 120 : 79);
}

TEST_F(PromptBoxTest, PlacesPromptAndFieldOnTheFrame) {
    TText text = "start";
    WithKeys({"\r", "\r"}, [&] { PromptBox(15, 12, 67, 17, "Enter Filename:", text); });
    EXPECT_EQ(CellText(18, 13, 15), "Enter Filename:");
    EXPECT_EQ(CellAt(18, 13).Attr, 127);
    EXPECT_EQ(CellText(18, 14, 49), "start" + Repeat(176, 44));
    EXPECT_EQ(CellAt(18, 14).Attr, 112);
    EXPECT_EQ(CellAt(66, 14).Attr, 120);
    EXPECT_FALSE(InputChanged);
}

}  // namespace
