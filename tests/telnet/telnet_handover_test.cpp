// The telnet room started the way its recipes start it: by systemd with a
// listening socket (LISTEN_FDS), and inetd-style with each caller's
// connection on standard input, both through systemd-socket-activate; and
// the recipe's units as systemd reads them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/telnet/telnet_caller.h"

namespace {

constexpr char Activate[] = "/usr/bin/systemd-socket-activate";

// Binding to port 0 lets the kernel choose a free port, and getsockname tells which. The socket is
// closed again so that the activator can listen there.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parameter picks the way of handing over: false passes on the listening socket, true starts a
// process for each connection. Dir holds the log and a tmp folder that becomes the room's TMPDIR,
// so a test can see whether anything is left behind.
class Handover : public ::testing::TestWithParam<bool> {
protected:
    std::string Dir;
    pid_t Pid = -1;

    void SetUp() override {
        char tmpl[] = "/tmp/vesk-handover.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        std::filesystem::create_directory(Dir + "/tmp");
    }
    void TearDown() override {
        // Pid is still -1 when a test is skipped before Launch, and kill(-1) would signal every
        // process the user may signal. The activator is reaped before its folder goes.
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            int status = 0;
            waitpid(Pid, &status, 0);
        }
        std::filesystem::remove_all(Dir);
    }

    // systemd-socket-activate on port, with the room behind it; the log
    // (the activator's and the room's standard error) in Dir/log.
    void Launch(int port, bool inetd) {
        std::vector<std::string> args = {Activate, "-l", "127.0.0.1:" + std::to_string(port)};
        // -a makes the activator accept the connection itself and start one process per call;
        // --inetd puts that connection on standard input and output.
        if (inetd) args.insert(args.end(), {"--inetd", "-a"});
        args.insert(args.end(), {VESK_BINARY, "--telnet"});
        Pid = fork();
        if (Pid == 0) {
            const int log = open((Dir + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Only standard error is kept, for the log; input and output go to /dev/null, so the
            // room cannot mistake the test's own for a caller.
            dup2(log, 2);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            setenv("TMPDIR", (Dir + "/tmp").c_str(), 1);
            std::vector<char*> argv;
            // The pointers lead into the strings of args, which live until execv replaces the
            // process; execv needs the closing null.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // _exit leaves without running the exit handlers and flushing the buffers that the
            // child copied from the test.
            _exit(127);
        }
    }
};

TEST_P(Handover, TheRoomServesOnTheSocketItIsHanded) {
    if (access(Activate, X_OK) != 0) GTEST_SKIP() << Activate << " is missing";
    const bool inetd = GetParam();
    const int port = FreePort();
    Launch(port, inetd);
    // Two calls one after the other: under inetd each is a process of its own.
    for (int call = 0; call < 2; ++call) {
        // The activator listens a moment after it starts.
        std::unique_ptr<TTelnetCaller> c;
        // Tries for about two seconds (100 times 20 ms), each time with a new caller and so a new
        // socket; a refused one is destroyed, which closes its socket.
        for (int i = 0; i < 100 && !c; ++i) {
            c = std::make_unique<TTelnetCaller>();
            if (!c->Connect(port)) c.reset(), usleep(20000);
        }
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->WaitUntil([](const TTelnetCaller& t) { return t.AtMainMenu(); }, 20000)) << ReadAll(Dir + "/log");
        c->Send("x");
        EXPECT_TRUE(c->WaitClosed(10000));
    }
    // The connection may close before the session has removed its files, so the folder gets up to
    // five seconds to become empty.
    for (int i = 0; i < 250 && !std::filesystem::is_empty(Dir + "/tmp"); ++i) usleep(20000);
    EXPECT_TRUE(std::filesystem::is_empty(Dir + "/tmp"));
    const std::string log = ReadAll(Dir + "/log");
    std::size_t calls = 0;
    // Stepping one past each hit keeps find from returning the same one again. Two calls must
    // leave two such lines, whether one process or two wrote them.
    for (std::size_t at = 0; (at = log.find("the magazine ended", at)) != std::string::npos; ++at) ++calls;
    EXPECT_EQ(calls, 2u) << log;
}

INSTANTIATE_TEST_SUITE_P(Ways, Handover, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InetdEachCaller" : "SystemdListeningSocket"; });

TEST(TelnetRecipe, SystemdTakesTheSocketAndTheServiceUnits) {
    if (std::system("command -v systemd-analyze >/dev/null") != 0) GTEST_SKIP() << "systemd-analyze is missing";
    char tmpl[] = "/tmp/vesk-units.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::string service = ReadAll(std::string(VESK_SOURCE_DIR) + "/contrib/systemd/vesk-telnet.service");
    ASSERT_NE(service.find("ExecStart=/usr/bin/vesk --telnet"), std::string::npos);
    // systemd-analyze verify complains of a program that does not exist, so the unit is pointed at
    // the built one. 13 is the length of "/usr/bin/vesk"; the assertion above makes sure that find
    // succeeds, as replace throws on npos.
    service.replace(service.find("/usr/bin/vesk"), 13, VESK_BINARY);
    // The temporary stream is closed at the end of the statement, so the whole unit is on disk
    // before systemd-analyze reads it.
    std::ofstream(dir + "/vesk-telnet.service") << service;
    std::filesystem::copy_file(std::string(VESK_SOURCE_DIR) + "/contrib/systemd/vesk-telnet.socket",
                               dir + "/vesk-telnet.socket");
    const std::string command = "systemd-analyze verify " + dir + "/vesk-telnet.socket " + dir +
                                "/vesk-telnet.service >" + dir + "/out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(dir + "/out");
    EXPECT_NE(service.find("User=vesk"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
