// The installed package inside a fresh Debian root (VESK_CHROOT, made and
// filled by chroot_install.sh): the program runs there on an 80 x 25 pty,
// silent and with music, with only what the package's dependencies
// brought in, and ends leaving nothing in its temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/player_render.h"
#include "tests/support/program_screens.h"

namespace fs = std::filesystem;

namespace {

constexpr int ScreenWait = 20000;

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

    // vesk from the package, run by chroot on a pty of this process.
    bool Start(TPtySession& s, const std::vector<std::string>& args) {
        std::vector<std::string> chrootArgs{Root, "/usr/bin/vesk"};
        chrootArgs.insert(chrootArgs.end(), args.begin(), args.end());
        return s.Start("/usr/sbin/chroot", chrootArgs);
    }

    // The reader leaves with X; status 0, the credits, and the private
    // directory gone from TMPDIR.
    void LeaveAndExpectCleanEnd(TPtySession& s) {
        ASSERT_TRUE(s.Send("X"));
        ASSERT_TRUE(s.WaitExit(ScreenWait)) << s.ScreenText();
        EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
        test_support::ExpectScreenIs(s, test_support::InstalledCreditLines);
        test_support::ExpectSettingsBack(s);
        EXPECT_TRUE(fs::is_empty(Root + TmpDir)) << "the working directory is left";
    }
};

TEST_F(InstalledPackage, SilentReachesTheMainMenuAndEnds) {
    TPtyOptions o;
    o.Env = {"TMPDIR=" + TmpDir, "LC_ALL=C", "LANG=C"};
    TPtySession s(o);
    ASSERT_TRUE(Start(s, {"--silent"}));
    ASSERT_TRUE(s.WaitUntil(test_support::MainMenuOnScreen, ScreenWait)) << s.ScreenText();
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
    ASSERT_TRUE(s.WaitUntil(test_support::MainMenuOnScreen, ScreenWait)) << s.ScreenText();
    EXPECT_EQ(s.Log.find("Error loading DLL"), std::string::npos) << s.Log.substr(0, 400);
    EXPECT_EQ(s.Log.find("Init failed"), std::string::npos) << s.Log.substr(0, 400);
    EXPECT_GT(test_support::FileSize(Root + capture), 0U) << "no sound reached ALSA";
    LeaveAndExpectCleanEnd(s);
    fs::remove(Root + capture);
    fs::remove(Root + config);
}

}  // namespace
