// The capabilities read from the terminfo database for the terminals readers
// use, and the ANSI set for the rest.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "term/term_caps.h"

namespace {

std::string Esc(const std::string& s) { return "\x1b" + s; }

struct TCapsCase {
    const char* Term;
    bool FromEntry;
    bool BrightByBold;
    bool BackColourErase;
    const char* BrightWhite;  // the string for foreground 15 (empty: bold and 7)
    const char* KeypadOn;
    const char* AltScreenOn;
    bool CanScrollRegion;
    const char* LightBlueBack;  // the string for background 9 (empty: no bright backgrounds)
};

const TCapsCase Cases[] = {
    // The Linux console: 8 colours, bright by bold, no keypad or alternate screen.
    {"linux", true, true, true, "", "", "", true, ""},
    // Debian's xterm and GNU screen have 8-colour entries but show 90-97.
    {"xterm", true, false, true, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h\x1b[22;0;0t", true, "\x1b[104m"},
    {"xterm-256color", true, false, true, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h\x1b[22;0;0t", true, "\x1b[104m"},
    // GNU screen and tmux erase in the terminal's own colours.
    {"screen", true, false, false, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h", true, "\x1b[104m"},
    {"screen-256color", true, false, false, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h", true, "\x1b[104m"},
    {"tmux-256color", true, false, false, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h", true, "\x1b[104m"},
    {"rxvt-unicode-256color", true, false, true, "\x1b[38;5;15m", "\x1b=", "\x1b[?1049h", true, "\x1b[48;5;12m"},
    {"st-256color", true, false, true, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h", true, "\x1b[104m"},
    {"xterm-kitty", true, false, false, "\x1b[97m", "\x1b[?1h", "\x1b[?1049h", true, "\x1b[104m"},
    {"alacritty", true, false, true, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h\x1b[22;0;0t", true, "\x1b[104m"},
    {"vte-256color", true, false, true, "\x1b[97m", "\x1b[?1h\x1b=", "\x1b[?1049h\x1b[22;0;0t", true, "\x1b[104m"},
    // No entry, or none at all: the ANSI set, which never fails.
    {"no-such-terminal-anywhere", false, true, true, "", "", "", false, ""},
    {"", false, true, true, "", "", "", false, ""},
};

class TermCapsOf : public ::testing::TestWithParam<TCapsCase> {};

TEST_P(TermCapsOf, ComeFromItsEntry) {
    const TCapsCase& c = GetParam();
    const TTermCaps caps = LoadTermCaps(c.Term);
    EXPECT_EQ(caps.FromEntry, c.FromEntry);
    EXPECT_FALSE(caps.CannotPlaceCursor);
    EXPECT_EQ(caps.BrightByBold, c.BrightByBold);
    EXPECT_EQ(caps.BackColourErase, c.BackColourErase);
    EXPECT_EQ(caps.Fore[15], c.BrightWhite);
    EXPECT_EQ(caps.KeypadOn, c.KeypadOn);
    EXPECT_EQ(caps.AltScreenOn, c.AltScreenOn);
    EXPECT_EQ(caps.CanScrollRegion, c.CanScrollRegion);
    // PC colour order: 1 is blue (ANSI 4), 4 red (ANSI 1), 6 brown (ANSI 3).
    const auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(caps.Fore[1], "4m")) << caps.Fore[1];
    EXPECT_TRUE(endsWith(caps.Fore[4], "1m")) << caps.Fore[4];
    EXPECT_TRUE(endsWith(caps.Back[6], "3m")) << caps.Back[6];
    // Bright backgrounds from an entry of 16 colours or more, or as 100-107
    // for a terminal emulator's 8-colour entry; none on the Linux console.
    EXPECT_EQ(caps.Back[9], c.LightBlueBack);
    EXPECT_EQ(caps.Back[8].empty(), caps.Back[15].empty());
    // Every way of taking the terminal has its way back.
    EXPECT_EQ(caps.KeypadOn.empty(), caps.KeypadOff.empty());
    EXPECT_EQ(caps.AltScreenOn.empty(), caps.AltScreenOff.empty());
    EXPECT_FALSE(caps.Reset.empty());
    EXPECT_FALSE(caps.HideCursor.empty());
    EXPECT_FALSE(caps.ShowCursor.empty());
    EXPECT_EQ(caps.CursorTo(20, 10), Esc("[10;20H"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TermCapsOf, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCapsCase>& info) {
                             std::string name = info.param.Term[0] != '\0' ? info.param.Term : "none";
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(TermCaps, NoTermAtAllIsTheAnsiSet) {
    const TTermCaps caps = LoadTermCaps(nullptr);
    EXPECT_FALSE(caps.FromEntry);
    EXPECT_EQ(caps.Reset, Esc("[0m"));
    EXPECT_EQ(caps.Bold, Esc("[1m"));
    EXPECT_EQ(caps.ClearScreen, Esc("[2J"));
}

TEST(TermCaps, ADumbTerminalCannotPlaceItsCursor) {
    const TTermCaps caps = LoadTermCaps("dumb");
    EXPECT_TRUE(caps.CannotPlaceCursor);
    EXPECT_EQ(caps.Fore[7], Esc("[37m")) << "the ANSI set, should the reader go on";
}

TEST(TermCaps, PaddingIsLeftOut) {
    // vt100's entry pads with "$<2>" and the like; the terminal gets none.
    const TTermCaps caps = LoadTermCaps("vt100");
    EXPECT_TRUE(caps.FromEntry);
    EXPECT_EQ(caps.Bold, Esc("[1m"));
    EXPECT_EQ(caps.Reset, Esc("[m") + "\x0f");
    EXPECT_EQ(caps.EraseToLineEnd, Esc("[K"));
}

}  // namespace

// Colours beyond the 16: the depth the entry offers and the strings that
// name the nearest colour there; a direct entry's bright eight stay the
// 90-97 and 100-107, since its numbers from 8 on are 24-bit colours.
TEST(TermColours, EachEntryNamesTheNearestColourItOffers) {
    const struct {
        const char* Term;
        TColourDepth Depth;
        std::uint32_t Rgb;
        const char* Fore;
        const char* Back;
    } cases[] = {
        {"linux", TColourDepth::Sixteen, 0xFF0000, "", ""},
        {"xterm", TColourDepth::Sixteen, 0xFF0000, "", ""},
        {"xterm-256color", TColourDepth::Indexed256, 0xFF0000, "\x1b[38;5;196m", "\x1b[48;5;196m"},
        {"xterm-256color", TColourDepth::Indexed256, 0x7F7F7F, "\x1b[38;5;244m", "\x1b[48;5;244m"},
        {"xterm-direct", TColourDepth::Direct, 0x123456, "\x1b[38:2::18:52:86m", "\x1b[48:2::18:52:86m"},
        {"xterm-direct", TColourDepth::Direct, 0x000000, "\x1b[38:2::0:0:8m", "\x1b[48:2::0:0:8m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Term) + " " + std::to_string(c.Rgb));
        const TTermCaps caps = LoadTermCaps(c.Term);
        EXPECT_EQ(caps.Depth, c.Depth);
        EXPECT_EQ(caps.Colour(false, c.Rgb), c.Fore);
        EXPECT_EQ(caps.Colour(true, c.Rgb), c.Back);
    }
    const TTermCaps direct = LoadTermCaps("xterm-direct");
    EXPECT_EQ(direct.Fore[15], "\x1b[97m");
    EXPECT_EQ(direct.Back[9], "\x1b[104m");
    EXPECT_EQ(direct.Fore[1], "\x1b[34m");
}
