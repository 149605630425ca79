// The viewer on a large text in a pty: the end of the text as each kind of
// terminal sends Ctrl+End (and ">"), and from there Up and PgUp, read back
// through the emulator's screen.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/harness/pty_session.h"

namespace {

constexpr int Lines = 400000;  // about 24 MB: far more than the open indexes

class ViewerPty : public ::testing::Test {
protected:
    static std::string Path;

    static void SetUpTestSuite() {
        char dir[] = "/tmp/vesk-viewer-pty-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        Path = std::string(dir) + "/large.txt";
        std::ofstream out(Path, std::ios::binary);
        for (int i = 0; i < Lines; ++i) out << "line " << i << " of the large text" << std::string(40, '.') << "\n";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(std::filesystem::path(Path).parent_path()); }

    static std::string Shown(int line) {
        return "line " + std::to_string(line) + " of the large text" + std::string(40, '.');
    }
};

std::string ViewerPty::Path;

TEST_F(ViewerPty, EndOfALargeTextFromEachTerminalsCtrlEnd) {
    const struct {
        const char* Term;
        const char* Keys;
    } cases[] = {
        {"xterm-256color", "\x1b[1;5F"},  // xterm's modifier form
        {"rxvt-unicode", "\x1b[8^"},      // rxvt's
        {"linux", ">"},                   // the console sends nothing for Ctrl+End
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Term);
        TPtyOptions options;
        options.Term = c.Term;
        TPtySession s(options);
        ASSERT_TRUE(s.Start(VIEWER_DRIVER, {Path}));
        ASSERT_TRUE(s.WaitForRow(1, Shown(0)));
        ASSERT_TRUE(s.Send(c.Keys));
        ASSERT_TRUE(s.WaitForRow(24, Shown(Lines - 1))) << s.ScreenText();
        EXPECT_EQ(s.RowText(1), Shown(Lines - 24));
        ASSERT_TRUE(s.Send("\x1b[A"));
        ASSERT_TRUE(s.WaitForRow(1, Shown(Lines - 25))) << s.ScreenText();
        ASSERT_TRUE(s.Send("\x1b[5~"));
        ASSERT_TRUE(s.WaitForRow(1, Shown(Lines - 25 - 23))) << s.ScreenText();
        ASSERT_TRUE(s.Send("\x1b[1;5H"));
        ASSERT_TRUE(s.WaitForRow(1, Shown(0))) << s.ScreenText();
        ASSERT_TRUE(s.Send("\x1b"));
        ASSERT_TRUE(s.WaitExit());
        EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    }
}

}  // namespace
