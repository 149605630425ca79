// vesk --door end to end: the magazine over a socket a "board" hands over
// with a DOOR32.SYS, on its own terminal with a DOOR.SYS until the time is
// up, and bad drop files refused with status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/program_screens.h"
#include "tests/telnet/telnet_caller.h"

namespace {

constexpr int MenuWaitMs = 20000;

class Door : public ::testing::Test {
protected:
    std::string Dir;

    void SetUp() override {
        char tmpl[] = "/tmp/vesk-doortest.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        std::filesystem::create_directory(Dir + "/tmp");
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = Dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Waits a moment for the folder under TMPDIR to be empty; what is left
    // otherwise, by name.
    std::string Left() const {
        std::string names;
        for (int i = 0; i < 100; ++i) {
            names.clear();
            for (const auto& e : std::filesystem::recursive_directory_iterator(Dir + "/tmp"))
                names += e.path().string() + " ";
            if (names.empty()) break;
            usleep(20000);
        }
        return names;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Door, Door32RunsTheMagazineOverTheBoardsSocket) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int doorEnd = dup(pair[1]);  // without close-on-exec: the door inherits it
    close(pair[1]);
    const std::string file =
        Write("door32.sys", "2\r\n" + std::to_string(doorEnd) +
                                "\r\n38400\r\nTestBoard 1.0\r\n1\r\nAda Lovelace\r\nada\r\n20\r\n30\r\n1\r\n4\r\n");
    const std::string log = Dir + "/door.log";
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        setenv("TMPDIR", (Dir + "/tmp").c_str(), 1);
        execl(VESK_BINARY, VESK_BINARY, "--door", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(doorEnd);
    TCallerScript script;
    script.Negotiate = false;
    script.Utf8 = false;
    TTelnetCaller board(script);
    board.Adopt(pair[0]);
    ASSERT_TRUE(board.WaitUntil([](const TTelnetCaller& c) { return c.AtMainMenu(); }, MenuWaitMs)) << board.ScreenText();
    EXPECT_NE(board.Data.find('\xdf'), std::string::npos);  // code page 437 for an ANSI caller
    board.Send("x");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(Read(log).find("call from node 4 (Ada Lovelace): terminal ansi-bbs (cp437), 80x25"), std::string::npos)
        << Read(log);
    EXPECT_EQ(Left(), "");
}

TEST_F(Door, DoorSysOnTheBoardsTerminalLeavesWhenTheTimeIsUp) {
    std::string text = "COM0:\r\n38400\r\n8\r\n2\r\n19200\r\nY\r\nY\r\nY\r\nY\r\nGrace Hopper\r\n";
    for (int line = 11; line <= 17; ++line) text += "x\r\n";
    text += "12\r\n1\r\nGR\r\n24\r\n";
    for (int line = 22; line <= 31; ++line) text += "0\r\n";
    const std::string file = Write("DOOR.SYS", text);
    TPtyOptions options;
    options.Env = {"TMPDIR=" + Dir + "/tmp"};
    TPtySession s(options);
    ASSERT_TRUE(s.Start(VESK_BINARY, {"--door", file}));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& p) { return test_support::MainMenuOnScreen(p); }, MenuWaitMs))
        << s.ScreenText();
    EXPECT_TRUE(s.WaitForText("This call ends in 6 seconds.", 10000)) << s.ScreenText();
    ASSERT_TRUE(s.WaitExit(15000)) << s.ScreenText();
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    EXPECT_NE(s.Log.find("Your time is up, Grace Hopper. Back to the board."), std::string::npos);
    test_support::ExpectSettingsBack(s);
    EXPECT_EQ(Left(), "");
}

TEST_F(Door, BadDropFilesEndWithStatus2AndTheReason) {
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"2\r\n5\r\n", "door32.sys: line 3: missing: a DOOR32.SYS has 11 lines, this one 2"},
        {"1\r\n1\r\n9600\r\nB\r\n1\r\nA\r\na\r\n1\r\n5\r\n1\r\n1\r\n", "line 1: comm type 1 (a serial port) is not served"},
        {"2\r\n900\r\n9600\r\nB\r\n1\r\nA\r\na\r\n1\r\n5\r\n1\r\n1\r\n", "line 2: descriptor 900 is no open socket"},
    };
    for (const auto& c : cases) {
        const std::string file = Write("door32.sys", c.Text);
        const std::string err = Dir + "/err";
        const int status = std::system((std::string(VESK_BINARY) + " --door " + file + " </dev/null >/dev/null 2>" + err).c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.Message;
        EXPECT_NE(Read(err).find(c.Message), std::string::npos) << Read(err);
    }
    const int status = std::system((std::string(VESK_BINARY) + " --door " + Dir + "/none </dev/null >/dev/null 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_EQ(Left(), "");
}

}  // namespace
