// The magazine on an 80 x 25 pty under each way of choosing the encoding:
// the locale, the probe answered by a UTF-8 or an 8-bit terminal, the two
// switches, and no probe when standard input is no terminal. In every case
// the logo's glyphs read back from the emulated screen as the art's code
// page 437 characters, the credits are the same, and the byte stream is the
// chosen encoding's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/content_screens/screen_model.h"
#include "tests/harness/pty_session.h"
#include "tests/support/program_screens.h"

namespace {

using test_support::CreditLines;
using test_support::ExpectScreenIs;
using test_support::HelpLines;

const std::string Vesk = VESK_BINARY;
const std::string ResourceDir = VESK_RESOURCE_DIR;
constexpr int ScreenWait = 20000;

std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

screens::Replay Logo() {
    std::ifstream in(ResourceDir + "/logo.ans", std::ios::binary);
    return screens::ReplayArt({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// Every character of the art is on the screen (column 80 is left out: the
// art's last column may still wait for a deferred wrap).
bool ShowsArt(const TPtySession& s, const screens::Replay& art) {
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col < 80; ++col)
            if (s.Cell(col, row).Glyph != Cp437ToUnicode(art.at(col, row).ch)) return false;
    return true;
}

int HighCells(const screens::Replay& art) {
    int n = 0;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col < 80; ++col) n += art.at(col, row).ch >= 128;
    return n;
}

// Whether bytes is well-formed UTF-8 (shortest forms, no surrogates).
bool IsUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int more = b < 0x80                 ? 0
                         : b >= 0xC2 && b <= 0xDF ? 1
                         : b >= 0xE0 && b <= 0xEF ? 2
                         : b >= 0xF0 && b <= 0xF4 ? 3
                                                  : -1;
        if (more < 0 || i + more >= bytes.size() + (more == 0)) return false;
        char32_t u = b & (0x7F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            u = (u << 6) | (c & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (u < least[more] || (u >= 0xD800 && u <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

struct TEncodingCase {
    const char* Name;
    const char* LcAll;
    TFeedMode Feed;
    std::vector<std::string> Args;
    bool InputPipe;
    bool Utf8;   // the program must send UTF-8
    bool Probe;  // the program must have asked the terminal
};

void PrintTo(const TEncodingCase& c, std::ostream* os) { *os << c.Name; }

class VeskEncoding : public ::testing::TestWithParam<TEncodingCase> {};

TEST_P(VeskEncoding, LogoGlyphsAndCreditsReadBackRight) {
    const TEncodingCase& c = GetParam();
    const screens::Replay logo = Logo();
    ASSERT_GT(HighCells(logo), 100) << "the logo is drawn in block characters";
    TPtyOptions o;
    o.Feed = c.Feed;
    o.InputPipe = c.InputPipe;
    o.Env = {std::string("LC_ALL=") + c.LcAll};
    TPtySession s(o);
    std::vector<std::string> args = c.Args;
    args.push_back("--silent");
    ASSERT_TRUE(s.Start(Vesk, args));
    ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return ShowsArt(t, logo); }, ScreenWait)) << s.ScreenText();
    ASSERT_TRUE(s.WaitForText("e x i t", ScreenWait)) << s.ScreenText();
    ASSERT_TRUE(s.Send(Keys::Escape));
    ASSERT_TRUE(s.WaitExit(ScreenWait));
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    ExpectScreenIs(s, CreditLines);

    EXPECT_EQ(s.Log.find("\x1b[6n") != std::string::npos, c.Probe);
    EXPECT_EQ(IsUtf8(s.Log), c.Utf8);
    if (!c.Utf8) {
        EXPECT_EQ(s.Log.find("\xe2\x96\x88"), std::string::npos) << "no UTF-8 full block";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, VeskEncoding,
    ::testing::Values(
        TEncodingCase{"UTF-8 locale", "C.UTF-8", TFeedMode::Utf8, {}, false, true, false},
        TEncodingCase{"C locale, UTF-8 terminal answers the probe", "C", TFeedMode::Utf8, {}, false, true, true},
        TEncodingCase{"C locale, 8-bit terminal answers the probe", "C", TFeedMode::Cp437, {}, false, false, true},
        TEncodingCase{"--UTF8 on a C locale", "C", TFeedMode::Utf8, {"--UTF8"}, false, true, false},
        TEncodingCase{"--Cp437 on a UTF-8 locale", "C.UTF-8", TFeedMode::Cp437, {"--Cp437"}, false, false, false},
        TEncodingCase{"last switch wins", "C", TFeedMode::Utf8, {"--cp437", "--utf8"}, false, true, false},
        TEncodingCase{"input not a terminal: no probe", "C", TFeedMode::Cp437, {}, true, false, false}),
    [](const ::testing::TestParamInfo<TEncodingCase>& info) { return "Case" + std::to_string(info.index); });

class VeskUtf8Help : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(VeskUtf8Help, TheSwitchesLeaveTheHelpTextAsItIs) {
    TPtyOptions o;
    o.Feed = TFeedMode::Utf8;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Vesk, GetParam())) << Joined(GetParam());
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    ExpectScreenIs(s, HelpLines);
    EXPECT_TRUE(IsUtf8(s.Log));
}

INSTANTIATE_TEST_SUITE_P(Switches, VeskUtf8Help,
                         ::testing::Values(std::vector<std::string>{"--help"},
                                           std::vector<std::string>{"--UTF8", "--help"},
                                           std::vector<std::string>{"--cp437", "-h"},
                                           std::vector<std::string>{"help", "--utf8"}));

}  // namespace
