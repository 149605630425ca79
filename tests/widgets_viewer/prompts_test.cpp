// The line editor and the prompt box driven a key at a time (TLineInput,
// TPromptBox): keys in, cells of the screen's model out. A few cases run
// the real calls on bytes written to the terminal's key pipe, for what only
// the input path shows: whole keys decoded from their sequences, and one
// input object for the text and a new one for the answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/key_script.h"
#include "tests/term_output/write_capture.h"
#include "tests/widgets_viewer/widget_fixture.h"
#include "text/text_helpers.h"
#include "widgets/prompts.h"

namespace {

using test_support::TKeys;
using test_support::Typed;
using namespace test_support::key;

class LineInputTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        Term.LineKeys.EndKeys = TText::Of(KeyEnter);
        Term.LineKeys.EndKeysExt.Clear();
    }

    // A line input at (col, row) given the keys in turn; only the last may end it.
    TText Edit(int col, int row, int width, const std::string& defaultText, const TKeys& keys) {
        TLineInput edit(Term, col, row, width, width, 112, 120, 176, defaultText);
        for (const TKey& key : keys) {
            EXPECT_FALSE(edit.Ended) << "a key after the one that ended the input";
            edit.Step(key);
        }
        EXPECT_TRUE(edit.Ended);
        return edit.Text;
    }
};

struct TEditCase {
    const char* Name;
    std::string Default;
    int Width;
    TKeys Keys;
    std::string Result;
    int CursorCol;  // the field starts at column 10
    bool Changed;
};

void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.Name; }

class LineInputKeys : public LineInputTest, public ::testing::WithParamInterface<TEditCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, LineInputKeys,
    ::testing::Values(
        TEditCase{"EmptyDefault", "", 49, Enter, "", 10, false},
        TEditCase{"Typing", "", 49, Typed("abc") + Enter, "abc", 13, true},
        TEditCase{"InsertInTheMiddle", "abcd", 10, Left + Left + Typed("X") + Enter, "abXcd", 13, true},
        TEditCase{"FullFieldTakesNothing", "abcde", 5, Typed("z") + Enter, "abcde", 15, false},
        TEditCase{"FullFieldInTheMiddle", "abcde", 5, Home + Typed("z") + Enter, "abcde", 10, false},
        TEditCase{"BackspaceAtStart", "abc", 10, Home + Backspace + Enter, "abc", 10, false},
        TEditCase{"DeleteAtEnd", "abc", 10, Del + Enter, "abc", 13, false},
        TEditCase{"BackspaceInTheMiddle", "abcd", 10, Left + Backspace + Enter, "abd", 12, true},
        TEditCase{"DeleteInTheMiddle", "abcd", 10, Home + Right + Del + Enter, "acd", 11, true},
        TEditCase{"CtrlYEmptiesTheField", "hello", 10, CtrlY + Enter, "", 10, true},
        TEditCase{"CtrlYThenTyping", "hello", 10, CtrlY + Typed("ok") + Enter, "ok", 12, true},
        TEditCase{"EscapeAndTabIgnored", "", 10, Typed("ab") + Esc + Esc + Tab + Typed("c") + Enter, "abc", 13, true},
        TEditCase{"LeftStopsAtStart", "ab", 10, Left + Left + Left + Typed("x") + Enter, "xab", 11, true},
        TEditCase{"RightStopsAtEnd", "ab", 10, Home + Right + Right + Right + Typed("x") + Enter, "abx", 13, true},
        TEditCase{"EndAfterHome", "ab", 10, Home + End + Typed("x") + Enter, "abx", 13, true},
        TEditCase{"RetypedSameTextIsNoChange", "ab", 10, Backspace + Typed("b") + Enter, "ab", 12, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(LineInputKeys, EditsAndShowsTheField) {
    const TEditCase& c = GetParam();
    FillScreen('x');
    const TText result = Edit(10, 5, c.Width, c.Default, c.Keys);

    EXPECT_EQ(result.Str(), c.Result);
    EXPECT_EQ(Term.LineKeys.InputChanged, c.Changed);
    EXPECT_EQ(Term.LineKeys.LastEndKey, 13);
    EXPECT_EQ(ConCol(Term), c.CursorCol);
    EXPECT_EQ(ConRow(Term), 5);
    EXPECT_EQ(ConGetAttr(Term), 112);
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

// A field that takes more characters than it is wide (10 columns from
// column 10, up to 30 characters) scrolls: the cursor stays in view one cell
// in from a mark, and a mark at either end says that text lies beyond it.
struct TScrollCase {
    const char* Name;
    TKeys Keys;
    std::string Result;
    std::string Shown;  // the field's ten cells; '<' and '>' stand for the marks
    int CursorCol;
};

void PrintTo(const TScrollCase& c, std::ostream* os) { *os << c.Name; }

class ScrollingField : public LineInputTest, public ::testing::WithParamInterface<TScrollCase> {};

const std::string Fifteen = "abcdefghijklmno";
const std::string TwentyFive = "abcdefghijklmnopqrstuvwxy";

INSTANTIATE_TEST_SUITE_P(
    Table, ScrollingField,
    ::testing::Values(TScrollCase{"ShortTextStays", Typed("abc") + Enter, "abc", "abc.......", 13},
                      TScrollCase{"TypingPastTheEnd", Typed(Fifteen) + Enter, Fifteen, "<ijklmno..", 18},
                      TScrollCase{"HomeShowsTheStart", Typed(Fifteen) + Home + Enter, Fifteen, "abcdefghi>", 10},
                      TScrollCase{"MarksAtBothEnds", Typed(TwentyFive) + Home + test_support::Times(Right, 12) + Enter,
                                  TwentyFive, "<fghijklm>", 18},
                      TScrollCase{"LeftScrollsBack", Typed(Fifteen) + test_support::Times(Left, 10) + Enter, Fifteen,
                                  "<fghijklm>", 11},
                      TScrollCase{"ShortAgainAfterBackspace",
                                  Typed(Fifteen) + test_support::Times(Backspace, 10) + Enter, "abcde", "abcde.....",
                                  15},
                      TScrollCase{"TakesMaxLenCharacters", Typed(std::string(35, 'z')) + Enter, std::string(30, 'z'),
                                  "<zzzzzzz..", 18}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(ScrollingField, KeepsTheCursorInViewAndShowsWhatLiesBeyond) {
    const TScrollCase& c = GetParam();
    FillScreen('x');
    TLineInput edit(Term, 10, 5, 10, 30, 112, 120, 176, "");
    for (const TKey& key : c.Keys) edit.Step(key);
    ASSERT_TRUE(edit.Ended);
    EXPECT_EQ(edit.Text, c.Result);
    EXPECT_EQ(ConCol(Term), c.CursorCol);
    std::string shown = CellText(10, 5, 10);
    for (char& ch : shown) {
        if (static_cast<unsigned char>(ch) == 174) ch = '<';
        if (static_cast<unsigned char>(ch) == 175) ch = '>';
        if (static_cast<unsigned char>(ch) == 176) ch = '.';
    }
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(CellAt(20, 5).Ch, 'x') << "nothing is drawn past the field";
}

TEST_F(LineInputTest, EmptyFieldShowsFillCharactersAndCursorAtItsStart) {
    Edit(18, 14, 49, "", Enter);
    EXPECT_EQ(CellText(18, 14, 49), Repeat(176, 49));
    EXPECT_EQ(CellAttrs(18, 14, 49), std::vector<int>(49, 120));
    EXPECT_EQ(ConCol(Term), 18);
}

TEST_F(LineInputTest, DefaultIsCutTo80Characters) {
    const TText result = Edit(1, 5, 80, std::string(90, 'a'), Enter);
    EXPECT_EQ(result.Str(), std::string(80, 'a'));
    EXPECT_FALSE(Term.LineKeys.InputChanged);  // compared with the default after its cut
    EXPECT_EQ(CellText(1, 5, 80), std::string(80, 'a'));
}

TEST_F(LineInputTest, EndKeySettingsDecideWhatEndsTheInput) {
    Term.LineKeys.EndKeys = TText::Of(KeyEnter);
    Term.LineKeys.EndKeys += KeyEscape;
    Term.LineKeys.EndKeysExt = TText::Of(KeyF1);
    EXPECT_EQ(Edit(10, 5, 10, "", Typed("a") + Esc).Str(), "a");
    EXPECT_EQ(Term.LineKeys.LastEndKey, 27);

    EXPECT_EQ(Edit(10, 5, 10, "", Typed("b") + F1).Str(), "b");
    EXPECT_EQ(Term.LineKeys.LastEndKey, 59);
}

// The real call: sequences decoded into whole keys by its own input object.
TEST_F(LineInputTest, TypedSequencesReachTheEditorAsWholeKeys) {
    const struct {
        std::string Bytes;
        std::string Result;
        std::uint8_t EndKey;
    } cases[] = {
        {std::string(Keys::Left) + std::string(Keys::Left) + "X\r", "abXcd", 13},
        // Two escape bytes in a row decode as two Escape keys without a pause.
        {"ab\x1b\x1b\tc\r", "abcdabc", 13},
        {"b\x1b[[A", "abcdb", 59},  // F1 ends it
    };
    Term.LineKeys.EndKeysExt = TText::Of(KeyF1);
    for (const auto& c : cases) {
        SendKeys(c.Bytes);
        EXPECT_EQ(LineInput(Term, 10, 5, 10, 10, 112, 120, 176, "abcd").Str(), c.Result);
        EXPECT_EQ(Term.LineKeys.LastEndKey, c.EndKey);
    }
}

// The frame's cells as runs of count x character in attribute; Skip keeps the
// cell, Reset is the terminal's reset colours (light grey on black).
constexpr int Skip = -1;
constexpr int Reset = -2;
struct TRun {
    int Count, Ch, Attr;
};

const std::vector<std::vector<TRun>> FrameRuns = {
    {{1, 220, 15},
     {1, 219, 15},
     {2, 223, 15},
     {1, 223, 7},
     {1, 223, 15},
     {1, 223, 7},
     {1, 178, 7},
     {4, 223, 7},
     {1, 223, 8},
     {1, 223, 7},
     {23, 223, 8},
     {1, 223, 7},
     {4, 223, 8},
     {1, 32, 8},
     {3, 223, 8},
     {2, 177, 8},
     {5, 223, 8},
     {1, 219, 8},
     {1, 220, 8}},
    {{1, 178, Reset},
     {1, 0, Skip},
     {1, 220, 7},
     {13, 219, 7},
     {16, 32, 112},
     {20, 219, 7},
     {1, 220, 7},
     {1, 0, Skip},
     {1, 219, 8}},
    {{1, 219, 8}, {1, 0, Skip}, {50, 32, 112}, {1, 219, 7}, {1, 0, Skip}, {1, 223, 127}},
    {{1, 219, 8}, {1, 0, Skip}, {1, 223, 7}, {49, 219, 7}, {1, 223, 7}, {1, 0, Skip}, {1, 219, 15}},
    {{1, 223, 8},
     {1, 219, 8},
     {4, 220, 8},
     {1, 32, 8},
     {1, 220, 8},
     {2, 178, 8},
     {28, 220, 8},
     {1, 220, 7},
     {2, 220, 8},
     {1, 220, 7},
     {1, 220, 8},
     {1, 220, 7},
     {2, 176, 112},
     {2, 220, 7},
     {2, 220, 15},
     {1, 220, 7},
     {2, 220, 15},
     {1, 176, 112},
     {1, 223, 15}},
};

// The frame is checked twice: on a terminal emulator fed the bytes written
// (replayed on a pty with cat), and in the screen's cell model, which must hold
// the same cells so that a later repaint of the screen shows the frame again.
TEST(PromptFrameTest, ShowsEveryCellOfItsRuns) {
    TWriteLog log;
    TTerminal model;
    const TWrites writes = log.Writes([&] {
        model.SetScreen(
            std::make_unique<TOutput>(true, LoadTermCaps(std::getenv("TERM")), TTermEncoding::Cp437, log.Fd()));
        for (std::uint8_t row = 1; row <= 25; ++row) ConWriteAt(model, 1, row, 7, RepeatChar('x', 80));
        ConGoto(model, 3, 4);
        PromptFrame(model, 15, 12);
        ConFlush(model);
    });
    EXPECT_EQ(model.Screen->CurAttr, 7);
    EXPECT_EQ(ConCol(model), 3);
    EXPECT_EQ(ConRow(model), 4);
    for (int r = 0; r < 5; ++r) {
        int col = 15;
        for (const TRun& run : FrameRuns[static_cast<std::size_t>(r)])
            for (int k = 0; k < run.Count; ++k, ++col) {
                const auto c = static_cast<std::uint8_t>(col);
                const auto y = static_cast<std::uint8_t>(12 + r);
                const bool skip = run.Attr == Skip;
                EXPECT_EQ(ConCharAt(model, c, y), skip ? 'x' : run.Ch) << "model row " << r << " column " << col;
                EXPECT_EQ(ConAttrAt(model, c, y), skip || run.Attr == Reset ? 7 : run.Attr)
                    << "model row " << r << " column " << col;
            }
        EXPECT_EQ(ConCharAt(model, 70, static_cast<std::uint8_t>(12 + r)), 'x');
    }
    model.Close();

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

class PromptBoxTest : public LineInputTest {
protected:
    // A prompt box at (15, 12) to (67, 17) given the keys in turn; only the
    // last may answer it.
    std::int32_t Ask(const TText& prompt, TText& text, const TKeys& keys) {
        TPromptBox box(Term, 15, 12, 67, 17, prompt, text);
        for (const TKey& key : keys) {
            EXPECT_NE(box.Phase, TPromptBox::TPhase::Answered) << "a key after the answer";
            box.Step(key);
        }
        EXPECT_EQ(box.Phase, TPromptBox::TPhase::Answered);
        text = box.Field->Text;
        return box.Answer;
    }
};

struct TAnswerCase {
    const char* Name;
    TKeys Choice;  // keys after the text's Enter
    int Result;
    int Lit;  // the button shown selected at the end: 1 YES, 0 NO
};

void PrintTo(const TAnswerCase& c, std::ostream* os) { *os << c.Name; }

class PromptBoxAnswers : public PromptBoxTest, public ::testing::WithParamInterface<TAnswerCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, PromptBoxAnswers,
    ::testing::Values(TAnswerCase{"EnterIsNo", Enter, 0, 0}, TAnswerCase{"LowerY", Typed("y"), 1, 0},
                      TAnswerCase{"UpperY", Typed("Y"), 1, 0}, TAnswerCase{"BlankThenEnter", Typed(" ") + Enter, 1, 1},
                      TAnswerCase{"BlankTwiceThenEnter", Typed("  ") + Enter, 0, 0},
                      TAnswerCase{"LeftRightEnter", Left + Right + Enter, 0, 0},
                      TAnswerCase{"LeftEnter", Left + Enter, 1, 1}, TAnswerCase{"N", Left + Typed("n"), 0, 1},
                      TAnswerCase{"EscapeIsNo", Left + Esc, 0, 1},
                      TAnswerCase{"OtherKeysDoNothing", Typed("q5") + Left + Enter, 1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(PromptBoxAnswers, GivesTheChosenAnswerAndKeepsTheText) {
    ConGoto(Term, 7, 3);
    ConSetAttr(Term, 30);
    TText text = "old";
    const std::int32_t result = Ask("Prompt:", text, CtrlY + Typed("abc") + Enter + GetParam().Choice);

    EXPECT_EQ(result, GetParam().Result);
    EXPECT_EQ(text.Str(), "abc");
    EXPECT_EQ(ConCol(Term), 7);
    EXPECT_EQ(ConRow(Term), 3);
    EXPECT_EQ(ConGetAttr(Term), 30);
    // The selected button is lit, the other plain.
    const bool yes = GetParam().Lit == 1;
    EXPECT_EQ(CellText(36, 15, 5), " YES ");
    EXPECT_EQ(CellText(46, 15, 4), " NO ");
    EXPECT_EQ(CellAt(37, 15).Attr, yes ? 63 : 120);
    EXPECT_EQ(CellAt(47, 15).Attr, yes ? 120 : 79);
}

// Escape while the text is still being typed leaves the box at once: the
// answer is NO, the cursor and attribute are back and the terminal's cursor
// is hidden again.
TEST_F(PromptBoxTest, EscapeWhileTypingLeavesTheBox) {
    ConGoto(Term, 7, 3);
    ConSetAttr(Term, 30);
    TText text = "old";
    EXPECT_EQ(Ask("Prompt:", text, Typed("ab") + Esc), 0);
    EXPECT_EQ(ConCol(Term), 7);
    EXPECT_EQ(ConRow(Term), 3);
    EXPECT_EQ(ConGetAttr(Term), 30);
    EXPECT_FALSE(Term.Screen->CursorShown);
}

TEST_F(PromptBoxTest, PlacesPromptAndFieldOnTheFrame) {
    TText text = "start";
    Ask("Enter Filename:", text, Enter + Enter);
    EXPECT_EQ(CellText(18, 13, 15), "Enter Filename:");
    EXPECT_EQ(CellAt(18, 13).Attr, 127);
    EXPECT_EQ(CellText(18, 14, 49), "start" + Repeat(176, 44));
    EXPECT_EQ(CellAt(18, 14).Attr, 112);
    EXPECT_EQ(CellAt(66, 14).Attr, 120);
    EXPECT_FALSE(Term.LineKeys.InputChanged);
}

// The real call reads the text with one input object and the answer with
// a new one, each chunk of keys going to the object that reads it.
TEST_F(PromptBoxTest, TextAndAnswerAreReadWithInputObjectsOfTheirOwn) {
    TText text = "old";
    std::int32_t result = -1;
    WithKeys({"\x19"
              "abc\r",
              std::string(Keys::Left) + "\r"},
             [&] { result = PromptBox(Term, 15, 12, 67, 17, "Prompt:", text); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text.Str(), "abc");
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 1);
}

}  // namespace
