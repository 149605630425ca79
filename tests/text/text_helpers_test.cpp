/*
 * Checks the text helpers mostly through tables of input and expected result, with the failing row
 * named in the message. The limit of 255 characters in TText runs through many of the tests:
 * growth past it is cut without an error. The tests of colour codes belong together, since
 * PipeWidth widens a field by the characters that VisibleLength leaves out. The FileExists tests
 * work on real entries in a temporary directory that their fixture makes and removes around each
 * test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "text/text_helpers.h"

namespace {

// Takes the length from the view, so a zero byte inside the text is kept instead of ending it.
TText Bytes(std::string_view s) { return TText(s); }

TEST(TextValue, KeepsAtMost255Characters) {
    TText t(std::string(300, 'a'));
    EXPECT_EQ(t.Length(), 255u);
    t.Append('b');
    EXPECT_EQ(t.Length(), 255u);
    // At counts from 1, so 255 is the last character; operator[], used in the case mapping test,
    // counts from 0.
    EXPECT_EQ(t.At(255), 'a');

    TText u("xy");
    // Inserts before the second character: 'x', 255 times 'c' and 'y' would make 257, and the
    // first 255 stay, which is 'x' and 254 times 'c'.
    u.Insert(TText(std::string(255, 'c')), 2);
    EXPECT_EQ(u.Length(), 255u);
    EXPECT_EQ(u.At(1), 'x');
    EXPECT_EQ(u.At(255), 'c');  // the 'y' moved past the end and was dropped
}

TEST(CaseMapping, ChangesOnlyAsciiLetters) {
    TText all;
    // The values 1 to 255 fill a TText exactly, so all[i] is the byte i + 1; adding byte 0 as well
    // would push one value out.
    for (int c = 1; c < 256; ++c) all.Append(static_cast<unsigned char>(c));
    const TText up = UpperStr(all);
    const TText low = LowerStr(all);
    ASSERT_EQ(up.Length(), all.Length());
    ASSERT_EQ(low.Length(), all.Length());
    for (std::size_t i = 0; i < all.Length(); ++i) {
        const unsigned char c = all[i];
        EXPECT_EQ(up[i], (c >= 'a' && c <= 'z') ? c - 32 : c) << "byte " << int(c);
        EXPECT_EQ(low[i], (c >= 'A' && c <= 'Z') ? c + 32 : c) << "byte " << int(c);
        EXPECT_EQ(LowerChar(c), low[i]);
        EXPECT_EQ(UpperChar(c), up[i]);
    }
    EXPECT_EQ(LowerStr("ABC xyz"), TText("abc xyz"));
}

TEST(RepeatChar, CountsZeroTo255) {
    EXPECT_TRUE(RepeatChar('x', 0).Empty());
    EXPECT_EQ(RepeatChar('-', 3), TText("---"));
    const TText full = RepeatChar(205, 255);
    ASSERT_EQ(full.Length(), 255u);
    // The fill 205 is above 127, so the comparison holds only if the character comes back
    // unsigned.
    EXPECT_EQ(full.At(255), 205);
}

using PadFn = TText (*)(const TText&, std::uint8_t, unsigned char);
struct PadCase {
    const char* Name;
    PadFn Fn;
    const char* Text;
    std::uint8_t Width;
    char Fill;
    const char* Expected;
};

// When the text is too long, all three functions keep its start, PadLeft included. When centring
// leaves an odd number of fill characters, the extra one goes right: "ab" in 7 has 5 to place, 2
// before and 3 after.
TEST(Padding, CutsAndFills) {
    const PadCase cases[] = {
        {"right cut", PadRight, "abcdef", 3, ' ', "abc"},
        {"left cut keeps the start", PadLeft, "abcdef", 3, ' ', "abc"},
        {"center cut", PadCenter, "abcdef", 3, ' ', "abc"},
        {"right fill", PadRight, "ab", 5, '.', "ab..."},
        {"left fill", PadLeft, "7", 3, '0', "007"},
        {"center odd pad goes right", PadCenter, "ab", 7, '*', "**ab***"},
        {"center even", PadCenter, "ab", 6, '*', "**ab**"},
        {"right exact", PadRight, "abc", 3, '.', "abc"},
        {"left exact", PadLeft, "abc", 3, '.', "abc"},
        {"right width 0", PadRight, "abc", 0, '.', ""},
        {"left width 0", PadLeft, "abc", 0, '.', ""},
        {"center width 0", PadCenter, "abc", 0, '.', ""},
        {"left of empty", PadLeft, "", 2, '-', "--"},
    };
    for (const PadCase& c : cases)
        EXPECT_EQ(c.Fn(c.Text, c.Width, static_cast<unsigned char>(c.Fill)), TText(c.Expected)) << c.Name;
}

TEST(Padding, Width255) {
    EXPECT_EQ(PadRight("a", 255, ' ').Length(), 255u);
    const TText left = PadLeft("a", 255, ' ');
    ASSERT_EQ(left.Length(), 255u);
    EXPECT_EQ(left.At(255), 'a');
    const TText mid = PadCenter("ab", 255, '*');
    ASSERT_EQ(mid.Length(), 255u);
    EXPECT_EQ(mid.At(127), 'a');  // 126 before, 127 after
    EXPECT_EQ(mid.At(128), 'b');
}

// Positions count from 1 and 0 means not found; an empty sought text is never found, not even in
// an empty text.
TEST(PosNoCase, FindsFirstCaseBlind) {
    const struct {
        const char* Sought;
        const char* Text;
        std::int32_t Expected;
    } cases[] = {
        {"", "abc", 0},  {"B", "abc", 2}, {"abcd", "abc", 0}, {"abc", "xABCabc", 2},
        {"c", "abc", 3}, {"x", "abc", 0}, {"", "", 0},        {"AbC", "abc", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(PosNoCase(c.Sought, c.Text), c.Expected) << c.Sought << " in " << c.Text;
    // Bytes above 127 have no case: 130 and 144 stay different.
    EXPECT_EQ(PosNoCase(TText::Of(130), TText::Of(144)), 0);
}

// Each replacement is followed by a new search from the start, so "aabb" loses its middle "ab",
// becomes "ab" and ends empty. That would never finish if the replacement held the sought text, so
// such a call returns the text unchanged.
TEST(ReplaceNoCase, RepeatsFromTheStartWithGuard) {
    const struct {
        const char* Text;
        const char* Sought;
        const char* Replacement;
        const char* Expected;
    } cases[] = {
        {"Year YYYY", "yyyy", "2019", "Year 2019"},
        {"a-b", "-", "--", "a-b"},  // the sought text is in the replacement
        {"aabb", "ab", "", ""},     // removal forms a new occurrence
        {"x.y.z", ".", "/", "x/y/z"},
        {"abc", "", "zz", "abc"},
        {"abc", "q", "zz", "abc"},
        {"aXa", "A", "B", "BXB"},
        {"ab", "AB", "Ab", "ab"},  // guard compares case-blind too
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceNoCase(c.Text, c.Sought, c.Replacement), TText(c.Expected))
            << c.Text << " / " << c.Sought << " -> " << c.Replacement;
}

TEST(ReplaceNoCase, GrowthStopsAt255) {
    // Full replacement would need 400 characters. The text is cut at 255 while replacing goes on,
    // so no 'a' is left at the end.
    const TText r = ReplaceNoCase(TText(std::string(200, 'a')), "a", "bb");
    EXPECT_EQ(r, TText(std::string(255, 'b')));
}

TEST(AddSlash, AppendsOnce) {
    EXPECT_EQ(AddSlash(""), TText("/"));
    EXPECT_EQ(AddSlash("/tmp/x/"), TText("/tmp/x/"));
    EXPECT_EQ(AddSlash("/tmp/x"), TText("/tmp/x/"));
    const TText full(std::string(255, 'd'));
    EXPECT_EQ(AddSlash(full), full);  // no room for the slash
}

// Only what the writer of texts takes as a colour takes no column.
TEST(VisibleLength, CountsAllButTheWritersColourCodes) {
    // A code is a bar and two characters that give a colour number, and it counts as no columns.
    // In "||123" the first bar is followed by "|1", which is no number, so it shows; "|12" is then
    // a code and "3" shows, which makes 2. A bar with fewer than two characters after it is plain
    // text, as in "ab|1".
    const struct {
        const char* Text;
        std::uint8_t Expected;
    } cases[] = {
        {"", 0},        {"plain", 5},   {"ab|07cd", 4}, {"|15|00x", 1}, {"|07", 0},    {"|00x", 1},
        {"|24x", 1},    {"|$1x", 1},    {"|-1x", 1},    {"| 7x", 1},    {"|+5x", 1},   {"|32x", 1},
        {"a|zzb", 5},   {"|DEx", 4},    {"|cl", 3},     {"|7xy", 4},    {"|0x1", 4},   {"|256", 1},
        {"||123", 2},   {"||07a", 2},   {"|||", 3},     {"ab|", 3},     {"ab|1", 4},   {"|0", 2},
        {"|", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(VisibleLength(c.Text), c.Expected) << c.Text;
}

TEST(PipeColourNumber, TheWritersRule) {
    // The result is -1 for no colour. A code that reads as 0 is taken as a bad number unless it is
    // exactly "00", which is why "0" and "7x" give -1 while "1" gives 1. A negative number is
    // reduced to its low byte, so "-1" gives 255.
    const struct {
        const char* Code;
        std::int16_t Expected;
    } cases[] = {
        {"00", 0}, {"07", 7}, {"23", 23}, {"24", 24}, {"$1", 1}, {"-1", 255}, {" 7", 7},
        {"0", -1}, {"", -1},  {"ab", -1}, {"DE", -1}, {"7x", -1}, {"0x", -1}, {"1", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(PipeColourNumber(c.Code), c.Expected) << c.Code;
}

TEST(PipeWidth, AddsCodeCharacters) {
    // The one code "|15" has 3 characters, so 10 columns need a width of 13.
    EXPECT_EQ(PipeWidth("|15Hi", 10), 13);
    EXPECT_EQ(PipeWidth("plain", 10), 10);
    EXPECT_EQ(PipeWidth("|15|00|07", 254), 7);  // 254 + 9 wraps around 256
    // The documented use: the padded field shows the wanted number of columns.
    const TText field = PadRight("|14ab|07c", PipeWidth("|14ab|07c", 6), ' ');
    // The two codes add 6, so the field is padded to 12 characters: the 9 of the text and 3
    // spaces. Without the 6 hidden characters, 6 columns show.
    EXPECT_EQ(VisibleLength(field), 6);
}

TEST(TextToInt, BasesSignsAndRanges) {
    // Bad input gives 0, so a caller can't tell it from a real zero. Leading spaces and tabs are
    // skipped, but a trailing space makes the text bad. A sign goes before the base prefix: "-$10"
    // is -16, "$-1" is 0. Decimal numbers must fit the signed range, while hexadecimal ones may
    // use all 32 bits, so "$FFFFFFFF" is -1.
    const struct {
        const char* Text;
        std::int32_t Expected;
    } cases[] = {
        {"42", 42},
        {" -42", -42},
        {"\t+7", 7},
        {"42 ", 0},
        {"", 0},
        {"  ", 0},
        {"-", 0},
        {"$", 0},
        {"0x", 0},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x1F", 31},
        {"0XfF", 255},
        {"-$10", -16},
        {"%101", 5},
        {"%102", 0},
        {"&17", 15},
        {"&8", 0},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"-2147483648", INT_MIN},
        {"-2147483649", 0},
        {"$FFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"$100000000", 0},
        {"abc", 0},
        {"1a", 0},
        {"007", 7},
        {"0", 0},
        {"--1", 0},
        {"$-1", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt(c.Text), c.Expected) << "'" << c.Text << "'";
}

TEST(IntToText, DecimalWithSign) {
    EXPECT_EQ(IntToText(0), TText("0"));
    EXPECT_EQ(IntToText(-42), TText("-42"));
    EXPECT_EQ(IntToText(INT_MAX), TText("2147483647"));
    EXPECT_EQ(IntToText(INT_MIN), TText("-2147483648"));
    // Reading the text back must give the same number, which ties the two conversions together.
    for (std::int32_t v : {1, -1, 99, 100, -1000, 123456789}) EXPECT_EQ(TextToInt(IntToText(v)), v);
}

// Works on the characters and not on the value: a single one gets a leading zero, and longer texts
// keep their first two. So 100 becomes "10", -5 already fills both places, and -12 loses its last
// digit.
TEST(IntToTwo, PadsOneDigitOrCuts) {
    const struct {
        std::int32_t Value;
        const char* Expected;
    } cases[] = {{0, "00"}, {9, "09"}, {10, "10"}, {12, "12"}, {100, "10"}, {123, "12"}, {-5, "-5"}, {-12, "-1"}};
    for (const auto& c : cases) EXPECT_EQ(IntToTwo(c.Value), TText(c.Expected)) << c.Value;
}

class FileExistsTest : public ::testing::Test {
protected:
    std::string Dir;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vesk-text-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + Dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string P(const char* name) const { return Dir + "/" + name; }
    // A failed ASSERT here leaves only Touch, not the test that called it.
    void Touch(const char* name) const {
        FILE* f = fopen(P(name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
};

TEST_F(FileExistsTest, EntriesThatAreNotDirectories) {
    Touch("file");
    ASSERT_EQ(mkdir(P("dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink(P("file").c_str(), P("link").c_str()), 0);
    // symlink does not need its target to exist, which is how the dangling link is made.
    ASSERT_EQ(symlink(P("missing").c_str(), P("dangling").c_str()), 0);
    ASSERT_EQ(symlink(P("dir").c_str(), P("dirlink").c_str()), 0);
    // Opening a FIFO for reading waits for a writer, so a check that opened the file would hang
    // here.
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);

    // Links are judged by what they lead to: "link" counts, while "dirlink" and "dangling" do not.
    // "file/x" fails because a plain file stands where a directory is needed.
    const struct {
        std::string Path;
        bool Expected;
    } cases[] = {
        {P("file"), true},    {P("link"), true},     {P("fifo"), true},      {"/dev/null", true},
        {P("dir"), false},    {P("dirlink"), false}, {P("dangling"), false}, {P("missing"), false},
        {P("file/x"), false}, {"", false},           {Dir, false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileExists(c.Path), c.Expected) << c.Path;
}

TEST_F(FileExistsTest, RelativePathFromCurrentDirectory) {
    Touch("rel");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(Dir.c_str()), 0);
    const bool found = FileExists("rel");
    const bool absent = FileExists("nope");
    // The current directory belongs to the whole process, so it is put back before TearDown
    // removes Dir and before other tests run.
    ASSERT_EQ(chdir(old), 0);
    EXPECT_TRUE(found);
    EXPECT_FALSE(absent);
}

TEST_F(FileExistsTest, EmbeddedNulNamesNothing) {
    Touch("a");
    // "a\0b" must not be taken for "a".
    const std::string withNul = P("a") + std::string(1, '\0') + "b";
    EXPECT_FALSE(FileExists(Bytes(withNul)));
    EXPECT_TRUE(FileExists(P("a")));
}

}  // namespace
