// How many readers this machine serves at once over SSH through the shipped
// recipe with each key answered in under 50 ms (median), and what one
// reader costs in memory. Readers are added in steps; at each step every
// reader presses Up or Down in the main menu every 150-250 ms for a few
// seconds, and a key counts as answered when the highlight has moved on
// the reader's emulated screen. The ssh clients and their emulators run on
// this machine too, so the figures are a lower bound for a server whose
// readers are elsewhere. Before that, readers come as a crowd would: all at
// once, and in four waves a second apart, up to 1,000; every one must reach
// the main menu. Needs root; says so and ends otherwise.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/serve/ssh_readers.h"
#include "tests/support/program_screens.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double TargetMs = 50.0;
constexpr int Steps[] = {10, 50, 100, 200, 350, 500, 750, 1000};
constexpr int MeasureMs = 5000;
constexpr int StartWaitMs = 120000;

// Crowds: how many readers, in how many waves a second apart.
struct TCrowd {
    int Readers;
    int Waves;
};
constexpr TCrowd Crowds[] = {{100, 1}, {100, 4}, {300, 1}, {300, 4}, {1000, 1}, {1000, 4}};
constexpr int WaveGapMs = 1000;

struct TReader {
    std::unique_ptr<TPtySession> S;
    int Expected = -1;  // highlight index the last key leads to
    Clock::time_point Sent;
    Clock::time_point NextSend;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The parent process id from /proc/PID/stat, or 0.
pid_t ParentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

std::string CommandOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Every process below root (sshd's per-connection processes, the sessions'
// shells and programs).
std::vector<pid_t> Descendants(pid_t root) {
    std::vector<pid_t> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) all.push_back(std::stoi(name));
    }
    std::vector<pid_t> found{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const pid_t pid : all)
            if (std::find(found.begin(), found.end(), pid) == found.end() &&
                std::find(found.begin(), found.end(), ParentOf(pid)) != found.end()) {
                found.push_back(pid);
                grew = true;
            }
    }
    found.erase(found.begin());
    return found;
}

// Per reader, in KiB: PSS (shared pages divided among their users) and
// private memory (what one more reader adds, near enough), of the program
// alone and of everything sshd runs for the connection.
struct TMemory {
    double VeskPss = 0;
    double VeskPrivate = 0;
    double ConnectionPss = 0;
    double ConnectionPrivate = 0;
};

long PrivateKib(pid_t pid) { return SmapsKib(pid, "Private_Clean") + SmapsKib(pid, "Private_Dirty"); }

TMemory Measure(const TSshServer& server, int readers) {
    TMemory m;
    int programs = 0;
    for (const pid_t pid : Descendants(server.Pid)) {
        const double pss = static_cast<double>(SmapsKib(pid, "Pss"));
        const double own = static_cast<double>(PrivateKib(pid));
        m.ConnectionPss += pss;
        m.ConnectionPrivate += own;
        if (CommandOf(pid) == "vesk") {
            m.VeskPss += pss;
            m.VeskPrivate += own;
            ++programs;
        }
    }
    if (programs > 0) {
        m.VeskPss /= programs;
        m.VeskPrivate /= programs;
    }
    m.ConnectionPss /= readers;
    m.ConnectionPrivate /= readers;
    return m;
}

// Every reader presses keys for MeasureMs; the latencies of the answered keys.
std::vector<double> PressKeys(std::vector<TReader>& readers, std::size_t& unanswered) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(150, 250);
    std::vector<TPtySession*> sessions;
    const auto start = Clock::now();
    for (TReader& r : readers) {
        sessions.push_back(r.S.get());
        r.Expected = -1;
        r.NextSend = start + std::chrono::milliseconds(pause(random));
    }
    std::vector<double> latencies;
    const auto end = start + std::chrono::milliseconds(MeasureMs);
    while (Clock::now() < end) {
        PumpAll(sessions, 2);
        const auto now = Clock::now();
        for (TReader& r : readers) {
            if (r.Expected >= 0) {
                if (test_support::MainHighlight(*r.S) != r.Expected) continue;
                latencies.push_back(Ms(now - r.Sent));
                r.Expected = -1;
                r.NextSend = now + std::chrono::milliseconds(pause(random));
            }
            if (now < r.NextSend) continue;
            const int at = test_support::MainHighlight(*r.S);
            if (at < 0) continue;  // mid-redraw; look again next pass
            r.Expected = at == 0 ? 1 : at - 1;
            r.Sent = now;
            r.S->Send(at == 0 ? Keys::Down : Keys::Up);
        }
    }
    unanswered = static_cast<std::size_t>(
        std::count_if(readers.begin(), readers.end(), [](const TReader& r) { return r.Expected >= 0; }));
    return latencies;
}

bool AllAtMainMenu(std::vector<TReader>& readers) {
    std::vector<TPtySession*> sessions;
    for (TReader& r : readers) sessions.push_back(r.S.get());
    const auto deadline = Clock::now() + std::chrono::milliseconds(StartWaitMs);
    for (;;) {
        const bool all = std::all_of(readers.begin(), readers.end(), [](const TReader& r) {
            return test_support::MainMenuOnScreen(*r.S) && test_support::MainHighlight(*r.S) >= 0;
        });
        if (all) return true;
        if (Clock::now() >= deadline) return false;
        PumpAll(sessions, 20);
    }
}

// How many readers show the main menu with a highlight, waiting up to
// StartWaitMs for all; when all do, the milliseconds since start.
int AtMainMenu(std::vector<TReader>& readers, Clock::time_point start, double& allMs) {
    std::vector<TPtySession*> sessions;
    for (TReader& r : readers) sessions.push_back(r.S.get());
    const auto deadline = Clock::now() + std::chrono::milliseconds(StartWaitMs);
    for (;;) {
        const int at = static_cast<int>(std::count_if(readers.begin(), readers.end(), [](const TReader& r) {
            return test_support::MainMenuOnScreen(*r.S) && test_support::MainHighlight(*r.S) >= 0;
        }));
        if (at == static_cast<int>(readers.size())) {
            allMs = Ms(Clock::now() - start);
            return at;
        }
        if (Clock::now() >= deadline) return at;
        PumpAll(sessions, 20);
    }
}

long ReadNumber(const char* path) {
    std::ifstream in(path);
    long n = 0;
    in >> n;
    return n;
}

// Each reader takes two ptys here (the client's and the session's), and the
// ptys are the machine's, shared with whatever else runs: a step stops
// short of taking more than three quarters of them.
bool PtysToSpare(std::size_t more) {
    const long max = ReadNumber("/proc/sys/kernel/pty/max");
    const long used = ReadNumber("/proc/sys/kernel/pty/nr");
    return used + 2 * static_cast<long>(more) <= max * 3 / 4;
}

// Starts the crowd's readers, wave by wave, and reports how many reached
// the main menu and when the last did. The readers end with it.
void StartCrowd(const TSshServer& server, const TCrowd& crowd) {
    if (!PtysToSpare(static_cast<std::size_t>(crowd.Readers))) {
        std::printf("%8d %6d  not tried: it would take more than 3/4 of the machine's ptys\n", crowd.Readers,
                    crowd.Waves);
        return;
    }
    std::vector<TReader> readers;
    const auto start = Clock::now();
    for (int wave = 0; wave < crowd.Waves; ++wave) {
        const int upTo = crowd.Readers * (wave + 1) / crowd.Waves;
        while (static_cast<int>(readers.size()) < upTo) {
            TReader r;
            r.S = StartReader(server);
            if (!r.S) break;
            readers.push_back(std::move(r));
        }
        if (wave + 1 == crowd.Waves) break;
        std::vector<TPtySession*> sessions;
        for (TReader& r : readers) sessions.push_back(r.S.get());
        const auto next = start + std::chrono::milliseconds(WaveGapMs * (wave + 1));
        while (Clock::now() < next) PumpAll(sessions, 20);
    }
    double allMs = 0;
    const int reached = AtMainMenu(readers, start, allMs);
    if (reached == crowd.Readers)
        std::printf("%8d %6d %10d %14.0f\n", crowd.Readers, crowd.Waves, reached, allMs);
    else
        std::printf("%8d %6d %10d  (of %zu started; the rest not within %d s)\n", crowd.Readers, crowd.Waves, reached,
                    readers.size(), StartWaitMs / 1000);
    std::fflush(stdout);
}

}  // namespace

int main() {
    // Each reader holds a pty and a pidfd here.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    signal(SIGPIPE, SIG_IGN);

    TSshServer server;
    if (!server.Start(VESK_BINARY, VESK_SSH_RECIPE, 1000, 1000)) {
        std::printf("SSH readers: not measured: %s\n", server.Error.c_str());
        return server.Skip ? 0 : 1;
    }
    std::printf("SSH readers through contrib/sshd_config.d/vesk.conf, started as a crowd\n");
    std::printf("%8s %6s %10s %14s\n", "readers", "waves", "at menu", "all there ms");
    for (const TCrowd& crowd : Crowds) StartCrowd(server, crowd);
    std::printf(
        "SSH readers through contrib/sshd_config.d/vesk.conf, keys every 150-250 ms per reader,\n"
        "clients on this machine (%ld cores); a key is answered when the highlight has moved\n",
        sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "memory per reader in KiB, PSS / private: of vesk, and of everything sshd runs for the\n"
        "connection (vesk included)\n");
    std::printf("%8s %7s %10s %8s %8s %16s %18s\n", "readers", "keys", "median ms", "p95 ms", "max ms", "vesk",
                "connection");

    std::vector<TReader> readers;
    int held = 0;
    for (const int step : Steps) {
        if (!PtysToSpare(static_cast<std::size_t>(step) - readers.size())) {
            std::printf("%8d  not tried: it would take more than 3/4 of the machine's ptys\n", step);
            break;
        }
        while (static_cast<int>(readers.size()) < step) {
            TReader r;
            r.S = StartReader(server);
            if (!r.S) break;
            readers.push_back(std::move(r));
        }
        if (static_cast<int>(readers.size()) < step || !AllAtMainMenu(readers)) {
            std::printf("%8d  not every reader reached the main menu within %d s\n", step, StartWaitMs / 1000);
            break;
        }
        std::size_t unanswered = 0;
        const std::vector<double> latencies = PressKeys(readers, unanswered);
        const TMemory memory = Measure(server, step);
        if (latencies.empty()) {
            std::printf("%8d  no key was answered\n", step);
            break;
        }
        const double median = Percentile(latencies, 50);
        const std::string note =
            unanswered > 0 ? "  (keys unanswered when the time was up: " + std::to_string(unanswered) + ")" : "";
        std::printf("%8d %7zu %10.1f %8.1f %8.1f %7.0f / %6.0f %8.0f / %7.0f%s\n", step, latencies.size(), median,
                    Percentile(latencies, 95), Percentile(latencies, 100), memory.VeskPss, memory.VeskPrivate,
                    memory.ConnectionPss, memory.ConnectionPrivate, note.c_str());
        std::fflush(stdout);
        if (median >= TargetMs) break;
        held = step;
    }
    std::printf("held: %d concurrent readers with the median key answered in under %.0f ms%s\n", held, TargetMs,
                held == Steps[std::size(Steps) - 1] ? " (the largest step tried)" : "");
    readers.clear();
    server.Stop();
    return 0;
}
