// The cost of one key in the text viewer, beside less on the same keys, and
// of a repaint after a resize.
// The viewer runs in a child whose keys come through a pty and whose output
// goes to a SOCK_SEQPACKET socket, so every write(2) it makes arrives as one
// message: the bench counts writes and bytes per key and times from the key
// to the last write it caused. The repaint is timed in this process, on a
// 132 x 43 pty, from the model of a drawn menu screen.
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "render/art_display.h"
#include "term/console.h"
#include "widgets/text_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Presses = 200;
constexpr int QuietMs = 30;  // no write for this long: the key's output is complete
constexpr int Repaints = 200;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_view: %s\n", what);
    std::exit(1);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[(v.size() * 99 + 99) / 100 - 1];
}

// The child: an article in the viewer's window of the article page.
[[noreturn]] void RunViewer(int slave, int out) {
    setsid();
    dup2(slave, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(slave);
    close(out);
    TTerminal term;
    term.SetScreen(std::make_unique<TOutput>(true));
    term.SetKeyboard(TKeySource(term.Waits));
    TTextViewer viewer;
    viewer.TextFg = 7;
    viewer.TextBg = 16;
    viewer.WinX = 2;
    viewer.WinY = 6;
    viewer.WinWidth = 77;
    viewer.WinHeight = 17;
    viewer.Load(VESK_SOURCE_DIR "/issues/01/news.txt");
    viewer.Run(term);
    term.Close();
    _exit(0);
}

struct TPress {
    int Writes = 0;
    std::size_t Bytes = 0;
    double Ms = 0;
};

// Reads messages until none has come for QuietMs.
TPress Collect(int sock, Clock::time_point start) {
    TPress p;
    char buf[8192];
    auto last = start;
    for (;;) {
        pollfd fd{sock, POLLIN, 0};
        if (poll(&fd, 1, QuietMs) <= 0) break;
        const ssize_t n = read(sock, buf, sizeof buf);
        if (n <= 0) Fail("the viewer's output closed");
        last = Clock::now();
        ++p.Writes;
        p.Bytes += static_cast<std::size_t>(n);
    }
    p.Ms = std::chrono::duration<double, std::milli>(last - start).count();
    return p;
}

struct TKeyStats {
    const char* Name;
    std::string_view Bytes;
    std::vector<double> Writes, Sent, Ms;
};

// unit: "writes" where each write arrives as one message, "reads" on a pty.
void Report(const char* who, const char* unit, const TKeyStats& k) {
    std::printf("%s %-5s: %.0f %s (most %.0f), %.0f bytes, key to last byte %.3f ms median, %.3f ms p99\n", who, k.Name,
                Median(k.Writes), unit, *std::max_element(k.Writes.begin(), k.Writes.end()), Median(k.Sent),
                Median(k.Ms), P99(k.Ms));
}

std::vector<TKeyStats> ViewerKeySet() {
    return {{"Down", "\x1b[B", {}, {}, {}},  {"Up", "\x1b[A", {}, {}, {}},    {"PgDn", "\x1b[6~", {}, {}, {}},
            {"PgUp", "\x1b[5~", {}, {}, {}}, {"Right", "\x1b[C", {}, {}, {}}, {"Left", "\x1b[D", {}, {}, {}}};
}

// Presses the keys in turn on master and collects what each caused from out.
void PressAll(int master, int out, std::vector<TKeyStats>& keys) {
    for (int i = 0; i < Presses; ++i) {
        TKeyStats& k = keys[static_cast<std::size_t>(i) % keys.size()];
        const auto start = Clock::now();
        if (write(master, k.Bytes.data(), k.Bytes.size()) != static_cast<ssize_t>(k.Bytes.size())) Fail("write");
        const TPress p = Collect(out, start);
        k.Writes.push_back(p.Writes);
        k.Sent.push_back(static_cast<double>(p.Bytes));
        k.Ms.push_back(p.Ms);
    }
}

void ViewerKeys() {
    int master = -1, slave = -1;
    // Raw from the start: the output object sets raw mode on its output,
    // which is the socket here.
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) Fail("openpty");
    int socks[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, socks) != 0) Fail("socketpair");
    const pid_t child = fork();
    if (child < 0) Fail("fork");
    if (child == 0) {
        close(master);
        close(socks[1]);
        RunViewer(slave, socks[0]);
    }
    close(slave);
    close(socks[0]);
    Collect(socks[1], Clock::now());  // the first drawing
    std::vector<TKeyStats> keys = ViewerKeySet();
    PressAll(master, socks[1], keys);
    if (write(master, "\x1b", 1) != 1) Fail("write");
    waitpid(child, nullptr, 0);
    for (const TKeyStats& k : keys) Report("vesk viewer", "writes", k);
}

// The same text in less on an 80 x 25 pty of the same terminal type, the
// same keys: the bytes a pager of long standing sends for them (a read of
// the pty counts bytes, not writes).
void LessKeys() {
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) Fail("forkpty");
    if (child == 0) {
        setenv("LESSHISTFILE", "-", 1);
        unsetenv("LESS");
        execlp("less", "less", VESK_SOURCE_DIR "/issues/01/news.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    Collect(master, Clock::now());
    std::vector<TKeyStats> keys = ViewerKeySet();
    keys.erase(keys.begin() + 4, keys.end());  // less does not page sideways
    PressAll(master, master, keys);
    if (write(master, "q", 1) != 1) Fail("write");
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("less: not available, no comparison\n");
        return;
    }
    for (const TKeyStats& k : keys) Report("less       ", "reads", k);
}

void Repaint() {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 132;
    size.ws_row = 43;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
    std::thread drain([master] {
        char buf[65536];
        while (read(master, buf, sizeof buf) > 0) {}
    });
    std::fflush(stdout);
    const int savedIn = dup(STDIN_FILENO);
    const int savedOut = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);  // a terminal with no keys, not one at its end
    dup2(slave, STDOUT_FILENO);
    TTerminal term;
    term.SetScreen(std::make_unique<TOutput>(true));
    term.SetKeyboard(TKeySource(term.Waits));
    ShowAnsiFile(term, VESK_SOURCE_DIR "/issues/01/menu.ans", 0);
    ConFlush(term);
    std::vector<double> us;
    for (int i = 0; i < Repaints; ++i) {
        const auto start = Clock::now();
        term.Screen->MeasureView();
        term.Screen->Refresh();
        term.Screen->FlushOutput();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    term.Close();
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedIn, STDIN_FILENO);
    close(savedOut);
    close(savedIn);
    close(slave);
    close(master);
    drain.join();
    std::printf("full repaint of the menu screen on 132 x 43: %.0f us median, %.0f us p99\n", Median(us), P99(us));
}

}  // namespace

int main() {
    // Both sides drive the same kind of terminal.
    setenv("TERM", "xterm-256color", 1);
    ViewerKeys();
    LessKeys();
    Repaint();
    return 0;
}
