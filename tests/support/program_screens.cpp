#include "tests/support/program_screens.h"

#include <gtest/gtest.h>

#include <cctype>

namespace test_support {

const std::vector<std::string> HelpLines = {
    "[]  v e s k   m a g a z i n e",
    "",
    "  use the following switches if you are having problem with music",
    "  or ansi graphics display.",
    "",
    "  --help, /h, -h  : this screen... obviously.",
    "  --silent        : no music for you :p",
    "  --ascii         : no special chars for you, only ascii chars",
    "",
    "  --telnet        : your own BBS, telnet localhost 2323",
    "",
};

// The credits name the source tree's README, the one there is beside a
// program run from its build tree.
const std::vector<std::string> CreditLines = {"", ">  VESK emag.", "   file://" VESK_SOURCE_DIR "/README.md", ""};

void ExpectScreenIs(const TPtySession& s, const std::vector<std::string>& lines) {
    for (int row = 1; row <= 25; ++row) {
        const std::string expected = row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
        EXPECT_EQ(s.RowText(row), expected) << "row " << row;
    }
}

void ExpectSettingsBack(const TPtySession& s) {
    termios after{};
    ASSERT_TRUE(s.ReadTermios(after));
    EXPECT_TRUE(SameTermios(s.InitialTermios, after)) << DescribeTermios(after);
}

bool MainMenuOnScreen(const TPtySession& s) {
    std::string screen = s.ScreenText();
    for (char& c : screen) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* entry : {"e d i t o r i a l", "a r t i c l e s", "t u t o r s", "a b o u t", "e x i t"})
        if (screen.find(entry) == std::string::npos) return false;
    return true;
}

int MainHighlight(const TPtySession& s) {
    int found = -1;
    for (int i = 0; i < 5; ++i) {
        if (s.Cell(53, 10 + i).Fg != 15) continue;
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

}  // namespace test_support
