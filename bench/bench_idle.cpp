// The program idle at its main menu: how often it wakes. The real program
// runs in a pty with music off; once its menu is drawn, the bench counts
// for a few seconds the readiness waits it makes (select, pselect6, poll,
// ppoll, through strace when it is installed), its blocking sleeps
// (voluntary context switches) and the bytes it writes. The wave moves one
// character per 60 ms, so one wait per step is 16.7 a second. Then the
// processor time it takes while idle in windows of growing size, up to one
// far beyond the largest it draws for.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int SampleSeconds = 3;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_idle: %s\n", what);
    std::exit(1);
}

// A field of /proc/PID/status as a number ("voluntary_ctxt_switches", "VmRSS").
long StatusField(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

long VoluntarySwitches(pid_t pid) { return StatusField(pid, "voluntary_ctxt_switches"); }

// User and system time of the process so far, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    long utime = 0, stime = 0;
    // Fields 14 and 15 (utime, stime), counted from the state after the name.
    if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

// Reads what arrives for ms milliseconds; the byte count.
std::size_t Drain(int master, int ms, std::string* seen = nullptr) {
    std::size_t total = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) Fail("the program's terminal closed");
        total += static_cast<std::size_t>(n);
        if (seen != nullptr) seen->append(buf, static_cast<std::size_t>(n));
    }
    return total;
}

// The readiness waits strace counts in the running program over the sample.
long CountedWaits(pid_t pid, int master) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) return -1;
    const std::string out = "/tmp/vesk-bench-idle-" + std::to_string(getpid()) + ".txt";
    const std::string cmd = "timeout -s INT " + std::to_string(SampleSeconds) + " strace -c -f -o " + out +
                            " -e trace=select,pselect6,poll,ppoll -p " + std::to_string(pid) + " 2>/dev/null &";
    if (std::system(cmd.c_str()) != 0) return -1;
    Drain(master, SampleSeconds * 1000 + 500);
    std::ifstream in(out);
    std::string line;
    long calls = 0;
    while (std::getline(in, line)) {
        // "% time  seconds  usecs/call  calls  errors syscall": the calls column of each wait.
        for (const char* name : {" select", " pselect6", " poll", " ppoll"}) {
            const std::size_t at = line.rfind(name);
            if (at == std::string::npos || at + std::string(name).size() != line.size()) continue;
            double pct, secs;
            long usecs, n;
            if (std::sscanf(line.c_str(), "%lf %lf %ld %ld", &pct, &secs, &usecs, &n) == 4) calls += n;
        }
    }
    std::remove(out.c_str());
    return calls;
}

// Stops the program with "x" and waits for it; its terminal closing is the end.
void Leave(pid_t pid, int master) {
    if (write(master, "x", 1) != 1) kill(pid, SIGTERM);
    char buf[4096];
    for (int i = 0; i < 200; ++i) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

// The program to measure is the one built beside the bench, or argv[1].
int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : VESK_BINARY;
    winsize size{25, 80, 0, 0};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) Fail("forkpty");
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        execl(program, program, "--silent", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    for (int i = 0; i < 100 && seen.find("e x i t") == std::string::npos; ++i) Drain(master, 100, &seen);
    if (seen.find("e x i t") == std::string::npos) Fail("no main menu");
    Drain(master, 1500);  // the menu art to its end

    const long switchesBefore = VoluntarySwitches(pid);
    const std::size_t bytes = Drain(master, SampleSeconds * 1000);
    const long switches = VoluntarySwitches(pid) - switchesBefore;
    const long waits = CountedWaits(pid, master);

    std::printf("bench_idle: %s --silent idle at the main menu, %d s\n", program, SampleSeconds);
    if (waits >= 0)
        std::printf("  readiness waits     %6.1f /s  (one per 60 ms wave step: 16.7 /s)\n",
                    static_cast<double>(waits) / SampleSeconds);
    else
        std::printf("  readiness waits     (strace not installed)\n");
    std::printf("  blocking sleeps     %6.1f /s\n", static_cast<double>(switches) / SampleSeconds);
    std::printf("  bytes written       %6.1f /s\n", static_cast<double>(bytes) / SampleSeconds);

    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const winsize window : {winsize{25, 80, 0, 0}, winsize{200, 400, 0, 0}, winsize{1000, 1000, 0, 0},
                                 winsize{65535, 65535, 0, 0}}) {
        ioctl(master, TIOCSWINSZ, &window);
        Drain(master, 1000);  // the repaint at the new size
        const long before = CpuTicks(pid);
        Drain(master, SampleSeconds * 1000);
        const double seconds = static_cast<double>(CpuTicks(pid) - before) / tick;
        std::printf("  processor, %5d x %-5d %5.1f %%  (RSS %ld KiB)\n", window.ws_col, window.ws_row,
                    100.0 * seconds / SampleSeconds, StatusField(pid, "VmRSS"));
    }

    std::fflush(stdout);
    Leave(pid, master);
    return 0;
}
