// Art at speed 0 beside cat, and the screen transitions beside their floors.
// Art: a generated file of about 0.9 MB of colour codes and blocks, drawn by
// the art display in a child whose terminal is a pty, and copied to the
// same kind of pty by cat; each timed from the start to the last byte the
// terminal side reads. Transitions: the three wipes run in a child on a pty
// (its output drained) over a full screen, timed against the sum of their
// steps; the start-up logo at its speed against the sum of its pauses.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "shell/transition.h"
#include "render/art_display.h"
#include "term/console.h"
#include "term/key_source.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int QuietMs = 200;  // nothing read for this long: the output is complete

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_art: %s\n", what);
    std::exit(1);
}

// A big art file: rows of shaded blocks in changing colours.
std::string MakeArt(const std::string& dir) {
    const std::string path = dir + "/big.ans";
    std::ofstream out(path, std::ios::binary);
    const char shades[] = {'\xb0', '\xb1', '\xb2', '\xdb', '\xdc', '\xdf'};
    std::size_t size = 0;
    for (int line = 0; size < 900000; ++line) {
        std::string row = "\x1b[" + std::to_string(30 + line % 8) + ";4" + std::to_string((line / 8) % 8) + "m";
        for (int col = 0; col < 79; ++col) {
            if (col % 16 == 0) row += "\x1b[" + std::to_string(1 - (col / 16) % 2) + "m";
            row += shades[(line + col) % 6];
        }
        row += "\r\n";
        out << row;
        size += row.size();
    }
    return path;
}

// Reads the master until QuietMs pass without a byte; the time from start
// to the last byte and the bytes read.
double Drain(int master, Clock::time_point start, std::size_t& bytes) {
    char buf[65536];
    auto last = start;
    bytes = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, QuietMs) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        bytes += static_cast<std::size_t>(n);
        last = Clock::now();
    }
    return std::chrono::duration<double, std::milli>(last - start).count();
}

template <class Child>
double OnPty(Child child, std::size_t& bytes) {
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const auto start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) Fail("forkpty");
    if (pid == 0) {
        child();
        _exit(0);
    }
    const double ms = Drain(master, start, bytes);
    waitpid(pid, nullptr, 0);
    close(master);
    return ms;
}

void Art(const std::string& file) {
    std::size_t catBytes = 0, veskBytes = 0;
    const double cat = OnPty([&] { execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr)); }, catBytes);
    const double vesk = OnPty(
        [&] {
            TTerminal term;
            term.SetScreen(std::make_unique<TOutput>(true));
            term.SetKeyboard(TKeySource(term.Waits));
            ShowAnsiFile(term, TText(file), 0);
            ConFlush(term);
        },
        veskBytes);
    std::printf("art at speed 0, %zu-byte file: cat %.1f ms (%zu bytes), vesk %.1f ms (%zu bytes): %.2fx cat\n",
                static_cast<std::size_t>(std::ifstream(file, std::ios::ate | std::ios::binary).tellg()), cat, catBytes,
                vesk, veskBytes, vesk / cat);
}

// The pauses an art file of size bytes takes at speed: one every speed byte
// positions of each 4096-byte block.
double PauseFloorMs(std::size_t size, int speed) {
    std::size_t pauses = 0;
    for (std::size_t left = size; left > 0; left -= std::min<std::size_t>(left, ArtBlockSize))
        pauses += std::min<std::size_t>(left, ArtBlockSize) / static_cast<std::size_t>(speed);
    return static_cast<double>(pauses * ArtPauseMs);
}

// The child times the wipe itself and sends the milliseconds back through a
// pipe: its standard output is the pty.
void Wipe(const char* name, void (*wipe)(TTerminal& t), double floorMs) {
    int fds[2];
    if (pipe(fds) != 0) Fail("pipe");
    std::size_t bytes = 0;
    OnPty(
        [&] {
            close(fds[0]);
            TTerminal term;
            term.SetScreen(std::make_unique<TOutput>(true));
            for (std::uint8_t row = 1; row <= 25; ++row) ConWriteAt(term, 1, row, 0x1E, TText(std::string(80, '\xb1')));
            ConFlush(term);
            const auto start = Clock::now();
            wipe(term);
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            term.Close();
            const std::string text = std::to_string(took);
            if (write(fds[1], text.data(), text.size()) < 0) _exit(1);
        },
        bytes);
    close(fds[1]);
    char buf[64] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) Fail("the wipe's child sent no time");
    const double took = std::atof(buf);
    std::printf("%-12s %.1f ms against a floor of %.0f ms: %+.2f %%, %zu bytes\n", name, took, floorMs,
                100.0 * (took - floorMs) / floorMs, bytes);
}

}  // namespace

void ShowLogoFile(TTerminal& t) { ShowAnsiFile(t, TText(VESK_SOURCE_DIR "/issues/01/logo.ans"), 30); }

int main() {
    setenv("TERM", "xterm-256color", 1);
    char tmpl[] = "/tmp/vesk-bench-art.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr) Fail("mkdtemp");
    const std::string file = MakeArt(dir);
    Art(file);
    Wipe("column wipe", ColumnWipe, 2000);
    Wipe("row wipe", RowWipe, 750);
    Wipe("quarter wipe", QuarterWipe, 600);
    const auto logoSize = static_cast<std::size_t>(
        std::ifstream(VESK_SOURCE_DIR "/issues/01/logo.ans", std::ios::ate | std::ios::binary).tellg());
    Wipe("logo at 30", ShowLogoFile, PauseFloorMs(logoSize, 30));
    std::remove(file.c_str());
    rmdir(dir);
    return 0;
}
