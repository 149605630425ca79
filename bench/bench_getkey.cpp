// Time GetKey takes for keys whose bytes are already waiting on a pty that
// stands in for standard input: an arrow key (both codes) and a lone ESC,
// next to what fixed 10 ms pauses instead of readiness waits would cost.
// Last, what a key loop costs once the input is gone and no handler is set.
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "term/key_source.h"
#include "term/term_events.h"

namespace {

using Clock = std::chrono::steady_clock;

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

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// Makes a raw pty slave descriptor 0; returns the master.
int PtyOnStdin() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &t);
    if (dup2(slave, 0) != 0) Fail("dup2");
    close(slave);
    return master;
}

// Writes the bytes and waits until all of them can be read on descriptor 0.
void SendAndSettle(int master, std::string_view bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("write");
    int unread = 0;
    while (ioctl(0, FIONREAD, &unread) == 0 && unread < static_cast<int>(bytes.size())) usleep(50);
}

std::vector<double> TimeKeys(int master, std::string_view bytes, std::vector<int> expected, int runs) {
    std::vector<double> ms;
    TTermWaits waits;
    TKeySource in(waits);
    for (int i = 0; i < runs; ++i) {
        SendAndSettle(master, bytes);
        const auto start = Clock::now();
        std::vector<int> got;
        for (std::size_t k = 0; k < expected.size(); ++k) got.push_back(in.GetKey());
        ms.push_back(MsSince(start));
        if (got != expected) {
            std::fprintf(stderr, "unexpected key codes in run %d\n", i);
            std::exit(1);
        }
    }
    return ms;
}

// The same key read with a fixed 10 ms pause after the ESC and after every
// further byte of an unfinished sequence: 'ESC[A' sleeps twice, ESC once.
std::vector<double> TimePauses(int pauses, int runs) {
    std::vector<double> ms;
    TTermWaits waits;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        for (int p = 0; p < pauses; ++p) waits.WaitReady(false, 10);
        ms.push_back(MsSince(start));
    }
    return ms;
}

void Print(const char* what, TFigures f, const char* target, TFigures fixed) {
    std::printf("  %-24s median %7.3f ms  p99 %7.3f ms  (target %s)\n", what, f.MedianMs, f.P99Ms, target);
    std::printf("  %-24s median %7.3f ms  p99 %7.3f ms\n", "  with fixed pauses", fixed.MedianMs, fixed.P99Ms);
}

}  // namespace

int main() {
    int master = PtyOnStdin();

    const TFigures arrow = Summarise(TimeKeys(master, "\x1b[A", {0, 72}, 2000));
    const TFigures lone = Summarise(TimeKeys(master, "\x1b", {27}, 200));

    std::printf("bench_getkey: GetKey with the key's bytes already waiting (pty on fd 0)\n");
    Print("arrow 'ESC[A' -> 0, 72", arrow, "< 0.2 ms", Summarise(TimePauses(2, 100)));
    Print("lone ESC -> 27", lone, "10-11 ms", Summarise(TimePauses(1, 200)));

    close(master);
    constexpr int lostCalls = 50;
    TTermWaits waits;
    TKeySource in(waits);
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    for (int i = 0; i < lostCalls; ++i)
        if (in.GetKey() != 0) Fail("GetKey after the pty closed");
    std::printf("  input gone, no handler:  %.2f ms per GetKey, %.3f ms of CPU per call\n", MsSince(start) / lostCalls,
                (CpuMs() - cpuStart) / lostCalls);
    return 0;
}
