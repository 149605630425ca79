// Key-to-screen latency of a running lightbar: a child runs a list of the
// main menu's shape with a pty as its terminal; the bench presses Down and
// Up in turn, each at a random moment of the idle wave, and times from the
// write of the key to the arrival of the newly highlighted row's bytes.
// For comparison, what the same press costs with the pauses taken
// literally: 10 ms after each escape byte that leaves a sequence unfinished
// and the rest of a 60 ms animation sleep.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "term/console.h"
#include "term/key_source.h"
#include "term/term_events.h"
#include "widgets/lightbar.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Presses = 200;
constexpr int PressTimeoutMs = 2000;
constexpr int LiteralRuns = 100;

// The main menu's items, padded to its width of 17 as the list draws them.
constexpr const char* MenuItems[] = {
    "e d i t o r i a l", "a r t i c l e s", "t u t o r s     ", "a b o u t", "e x i t",
};
constexpr const char* DownRow = "a r t i c l e s  ";  // item 1 lit after Down from item 0
constexpr const char* UpRow = "e d i t o r i a l";    // item 0 lit after Up from item 1

struct TFigures {
    double MedianMs;
    double P99Ms;
};

TFigures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const std::size_t p99 = (ms.size() * 99 + 99) / 100 - 1;
    return {ms[ms.size() / 2], ms[p99]};
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_bar: %s\n", what);
    std::exit(1);
}

// The child: the list of the main menu, run again after every ending key
// until Esc.
[[noreturn]] void RunMenu(int slave) {
    setsid();
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    Screen = new TOutput(true);
    TermKeys = new TKeySource;
    TermKeys->OnLost = [] { _exit(0); };  // the bench has gone
    TBar bar;
    for (const char* item : MenuItems) bar.Add(item);
    bar.HiColor = "|15|16";
    bar.LoColor = "|08|16";
    bar.WaveAttrLow = 15;
    bar.WaveAttrHigh = 15;
    bar.BarAttr = 0;
    bar.ThumbAttr = 8;
    while (bar.Run(53, 10, 17, 7, bar.Current) != BarEscape) {}
    delete TermKeys;
    delete Screen;
    _exit(0);
}

// Reads what the child writes into seen, waiting at most timeoutMs.
bool Take(int master, std::string& seen, int timeoutMs) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) Fail("the menu's terminal closed");
    seen.append(buf, static_cast<std::size_t>(n));
    return true;
}

// Drains output for ms milliseconds: the wave keeps writing meanwhile.
void Idle(int master, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    std::string ignored;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        Take(master, ignored, static_cast<int>(left) + 1);
    }
}

// The wave keeps writing, so the wait for the row has a deadline of its own.
double TimePress(int master, std::string_view key, std::string_view row) {
    std::string seen;
    const auto start = Clock::now();
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) Fail("write");
    while (seen.find(row) == std::string::npos) {
        Take(master, seen, PressTimeoutMs);
        if (MsSince(start) > PressTimeoutMs) Fail("no redrawn row after a key");
    }
    return MsSince(start);
}

// 'ESC[B' read with fixed pauses sleeps after ESC and after "[", and the key
// waits for the rest of the animation sleep it arrived in.
std::vector<double> TimeLiteralPauses(std::mt19937& random) {
    std::uniform_int_distribution<int> rest(0, 60);
    std::vector<double> ms;
    for (int i = 0; i < LiteralRuns; ++i) {
        const auto start = Clock::now();
        WaitReady(false, static_cast<std::uint16_t>(rest(random)));
        WaitReady(false, 10);
        WaitReady(false, 10);
        ms.push_back(MsSince(start));
    }
    return ms;
}

}  // namespace

int main() {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
    const pid_t child = fork();
    if (child < 0) Fail("fork");
    if (child == 0) {
        close(master);
        RunMenu(slave);
    }
    close(slave);

    // The first full redraw ends with item 0 drawn a second time, lit.
    std::string seen;
    while (seen.find(UpRow) == seen.rfind(UpRow))
        if (!Take(master, seen, PressTimeoutMs)) Fail("the menu never drew");

    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 60);
    std::vector<double> ms;
    for (int i = 0; i < Presses; ++i) {
        Idle(master, pause(random));
        const bool down = i % 2 == 0;
        ms.push_back(TimePress(master, down ? "\x1b[B" : "\x1b[A", down ? DownRow : UpRow));
    }
    if (write(master, "\x1b", 1) != 1) Fail("write");
    // Esc ends the child; its output ends with it.
    char buf[4096];
    while (read(master, buf, sizeof buf) > 0) {}
    int status = 0;
    waitpid(child, &status, 0);
    close(master);

    const TFigures bar = Summarise(ms);
    const TFigures literal = Summarise(TimeLiteralPauses(random));
    std::printf("bench_bar: Down/Up in a running 5-item lightbar, Run(53,10,17,7,0) on a pty\n");
    std::printf(
        "  %d presses, key written -> lit row received: median %7.3f ms  p99 %7.3f ms"
        "  (target < 1 ms, < 5 ms)\n",
        Presses, bar.MedianMs, bar.P99Ms);
    std::printf("  with literal pauses (2 x 10 ms + rest of 60 ms): median %7.3f ms  p99 %7.3f ms\n", literal.MedianMs,
                literal.P99Ms);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
