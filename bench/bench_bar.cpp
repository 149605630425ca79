// Key-to-screen latency of a running lightbar: a child runs a list of the
// main menu's shape with a pty as its terminal; the bench presses Down and
// Up in turn, each at a random moment of the idle wave, and times from the
// write of the key to the moment the terminal shows the newly highlighted
// row lit and the one before it unlit. The screen is read through libvterm,
// fed every byte as it arrives: the flush sends only the cells that change,
// so the row never arrives as a whole.
// For comparison, what the same press costs with the pauses taken
// literally: 10 ms after each escape byte that leaves a sequence unfinished
// and the rest of a 60 ms animation sleep.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <memory>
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
constexpr int MenuCol = 53;
constexpr int MenuRow = 10;  // item 0's row; item i is on MenuRow + i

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
    TTerminal term;
    term.SetScreen(std::make_unique<TOutput>(true));
    TKeySource keys(term.Waits);
    keys.OnLost = [] { _exit(0); };  // the bench has gone
    term.SetKeyboard(keys);
    TBar bar;
    for (const char* item : MenuItems) bar.Add(item);
    bar.HiColor = "|15|16";
    bar.LoColor = "|08|16";
    bar.WaveAttrLow = 15;
    bar.WaveAttrHigh = 15;
    bar.BarAttr = 0;
    bar.ThumbAttr = 8;
    while (bar.Run(term, 53, 10, 17, 7, bar.Current) != BarEscape) {}
    term.Close();
    _exit(0);
}

// The terminal the child draws on, as the reader would see it.
class TShownScreen {
public:
    TShownScreen(int rows, int cols) : Term(vterm_new(rows, cols)), Scr(vterm_obtain_screen(Term)) {
        vterm_set_utf8(Term, 1);
        vterm_screen_enable_altscreen(Scr, 1);
        vterm_screen_reset(Scr, 1);
    }
    ~TShownScreen() { vterm_free(Term); }
    TShownScreen(const TShownScreen&) = delete;
    TShownScreen& operator=(const TShownScreen&) = delete;

    void Feed(const char* bytes, std::size_t n) { vterm_input_write(Term, bytes, n); }

    // Item item's first letter in the lit colour, bright white (15), or
    // white in bold where the terminal has eight colours.
    bool ItemLit(int item) const {
        VTermScreenCell cell{};
        if (!vterm_screen_get_cell(Scr, VTermPos{MenuRow + item - 1, MenuCol - 1}, &cell)) return false;
        if (cell.chars[0] != static_cast<std::uint32_t>(MenuItems[item][0])) return false;
        if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return false;
        const int idx = cell.fg.indexed.idx;
        return idx == 15 || (idx == 7 && cell.attrs.bold != 0);
    }

    // The highlight on item lit and on item other gone.
    bool Moved(int lit, int other) const { return ItemLit(lit) && !ItemLit(other); }

private:
    VTerm* Term;
    VTermScreen* Scr;
};

// Feeds what the child writes to the screen, waiting at most timeoutMs.
bool Take(int master, TShownScreen& screen, int timeoutMs) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) Fail("the menu's terminal closed");
    screen.Feed(buf, static_cast<std::size_t>(n));
    return true;
}

// Takes output for ms milliseconds: the wave keeps writing meanwhile.
void Idle(int master, TShownScreen& screen, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        Take(master, screen, static_cast<int>(left) + 1);
    }
}

// The wave keeps writing, so the wait for the highlight has a deadline of
// its own.
double TimePress(int master, TShownScreen& screen, std::string_view key, int lit, int other) {
    const auto start = Clock::now();
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) Fail("write");
    while (!screen.Moved(lit, other)) {
        Take(master, screen, PressTimeoutMs);
        if (MsSince(start) > PressTimeoutMs) Fail("the highlight did not move after a key");
    }
    return MsSince(start);
}

// 'ESC[B' read with fixed pauses sleeps after ESC and after "[", and the key
// waits for the rest of the animation sleep it arrived in.
std::vector<double> TimeLiteralPauses(std::mt19937& random) {
    std::uniform_int_distribution<int> rest(0, 60);
    std::vector<double> ms;
    TTermWaits waits;
    for (int i = 0; i < LiteralRuns; ++i) {
        const auto start = Clock::now();
        waits.WaitReady(false, static_cast<std::uint16_t>(rest(random)));
        waits.WaitReady(false, 10);
        waits.WaitReady(false, 10);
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

    TShownScreen screen(size.ws_row, size.ws_col);
    while (!screen.Moved(0, 1))
        if (!Take(master, screen, PressTimeoutMs)) Fail("the menu never drew");

    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 60);
    std::vector<double> ms;
    for (int i = 0; i < Presses; ++i) {
        Idle(master, screen, pause(random));
        const bool down = i % 2 == 0;
        ms.push_back(down ? TimePress(master, screen, "\x1b[B", 1, 0) : TimePress(master, screen, "\x1b[A", 0, 1));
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
        "  %d presses, key written -> lit row shown: median %7.3f ms  p99 %7.3f ms"
        "  (target < 1 ms, < 5 ms)\n",
        Presses, bar.MedianMs, bar.P99Ms);
    std::printf("  with literal pauses (2 x 10 ms + rest of 60 ms): median %7.3f ms  p99 %7.3f ms\n", literal.MedianMs,
                literal.P99Ms);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
