// The installed package inside a fresh Debian root (VESK_CHROOT, made and
// filled by chroot_install.sh): the program runs there on an 80 x 25 pty,
// silent and with music, with only what the package's dependencies
// brought in, and ends leaving nothing in its temporary directory. The
// program is the one the package installs (VESK_PROGRAM), its menu and
// credits the built issue's (ISSUE_MANIFEST).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/issue_manifest.h"

#include "tests/harness/pty_session.h"
#include "tests/support/player_render.h"
#include "tests/support/program_screens.h"

namespace fs = std::filesystem;

namespace {

constexpr int ScreenWait = 20000;

TIssue BuiltIssue() {
    std::ifstream in(ISSUE_MANIFEST, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseManifest(text, "issue.toml").Issue;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Every entry of the issue's main menu is on the screen, in whatever letter
// case the highlight's animation gives it.
bool MainMenuOnScreen(const TPtySession& s) {
    const std::string screen = Lower(s.ScreenText());
    for (const TMainEntry& e : BuiltIssue().MainMenu.Entries)
        if (screen.find(Lower(e.Text.Str())) == std::string::npos) return false;
    return true;
}

// The issue's credits as the installed program prints them, "{readme}"
// pointing at the README the package installs.
std::vector<std::string> CreditLines(const std::string& package) {
    std::vector<std::string> lines;
    for (const TText& credit : BuiltIssue().Credits) {
        std::string line = credit.Str();
        if (const std::size_t at = line.find("{readme}"); at != std::string::npos)
            line.replace(at, 8, "file:///usr/share/doc/" + package + "/README.md");
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

class InstalledPackage : public ::testing::Test {
protected:
    std::string Root;
    std::string TmpDir = "/tmp/vesk-chroot-test";  // inside the root

    void SetUp() override {
        const char* root = std::getenv("VESK_CHROOT");
        if (root == nullptr || *root == '\0') GTEST_SKIP() << "VESK_CHROOT is not set: run through chroot_install.sh";
        Root = root;
        fs::remove_all(Root + TmpDir);
        ASSERT_EQ(mkdir((Root + TmpDir).c_str(), 0700), 0);
    }

    void TearDown() override {
        if (!Root.empty()) fs::remove_all(Root + TmpDir);
    }

    // The program the package installs.
    static std::string Program() {
        const char* program = std::getenv("VESK_PROGRAM");
        return program != nullptr ? program : "/usr/bin/vesk";
    }

    // The program from the package, run by chroot on a pty of this process.
    bool Start(TPtySession& s, const std::vector<std::string>& args) {
        std::vector<std::string> chrootArgs{Root, Program()};
        chrootArgs.insert(chrootArgs.end(), args.begin(), args.end());
        return s.Start("/usr/sbin/chroot", chrootArgs);
    }

    // A package of a shelf of issues starts on the shelf: its first issue
    // is the package's own.
    void OpenFirstIssue(TPtySession& s) {
        if (!PACKAGE_SHELF) return;
        ASSERT_TRUE(s.WaitForText("t h e   s h e l f", ScreenWait)) << s.ScreenText();
        ASSERT_TRUE(s.Send("\r"));
    }

    // The reader leaves with X; status 0, the credits, and the private
    // directory gone from TMPDIR.
    void LeaveAndExpectCleanEnd(TPtySession& s) {
        ASSERT_TRUE(s.Send("X"));
        // A shelf's issue leaves to the shelf, and X there ends the program.
        if (PACKAGE_SHELF) {
            ASSERT_TRUE(s.WaitForText("t h e   s h e l f", ScreenWait)) << s.ScreenText();
            ASSERT_TRUE(s.Send("X"));
        }
        ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
        EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
        test_support::ExpectScreenIs(s, CreditLines(fs::path(Program()).filename().string()));
        test_support::ExpectSettingsBack(s);
        EXPECT_TRUE(fs::is_empty(Root + TmpDir)) << "the working directory is left";
    }
};

TEST_F(InstalledPackage, SilentReachesTheMainMenuAndEnds) {
    TPtyOptions o;
    o.Env = {"TMPDIR=" + TmpDir, "LC_ALL=C", "LANG=C"};
    TPtySession s(o);
    ASSERT_TRUE(Start(s, {"--silent"}));
    ASSERT_NO_FATAL_FAILURE(OpenFirstIssue(s));
    ASSERT_TRUE(s.WaitUntil(MainMenuOnScreen, ScreenWait)) << s.ScreenText();
    LeaveAndExpectCleanEnd(s);
}

// The player the program writes out loads with the libraries the package
// depends on, and its sound reaches ALSA (pointed at a file here).
TEST_F(InstalledPackage, MusicPlaysThroughTheLibrariesThePackageBroughtIn) {
    const std::string capture = TmpDir + "-sound.raw";
    const std::string config = TmpDir + "-alsa.conf";
    test_support::WriteCaptureConfig(Root + config, capture);
    TPtyOptions o;
    o.Env = {"TMPDIR=" + TmpDir, "ALSA_CONFIG_PATH=" + config, "LC_ALL=C", "LANG=C"};
    TPtySession s(o);
    ASSERT_TRUE(Start(s, {}));
    ASSERT_NO_FATAL_FAILURE(OpenFirstIssue(s));
    ASSERT_TRUE(s.WaitUntil(MainMenuOnScreen, ScreenWait)) << s.ScreenText();
    EXPECT_EQ(s.Log.find("Error loading DLL"), std::string::npos) << s.Log.substr(0, 400);
    EXPECT_EQ(s.Log.find("Init failed"), std::string::npos) << s.Log.substr(0, 400);
    EXPECT_GT(test_support::FileSize(Root + capture), 0U) << "no sound reached ALSA";
    LeaveAndExpectCleanEnd(s);
    fs::remove(Root + capture);
    fs::remove(Root + config);
}

}  // namespace
