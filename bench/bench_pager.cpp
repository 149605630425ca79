// The text viewer beside less on texts of 8 KB, 10 MB and 100 MB, each
// program started fresh on an 80 x 25 pty of the same terminal type: the
// time from the start to the first screen, a Down and a PgDn (time and
// bytes), the first search (from the answer to the match on the screen),
// the next and the previous match, the peak memory of the process, and in
// a fresh session the end of the text asked for at the first screen.
// The viewer shows a long text's match number first and its total when the
// count is done: the first search is timed to the match on the screen (the
// first burst), and the total to the last byte.
// The texts are made in a private folder when the bench runs and removed
// after it. A key's output is over when nothing has come for QuietMs; the
// first screen is over at the first gap of GapMs.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "term/console.h"
#include "widgets/prompts.h"
#include "widgets/text_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int Sessions = 5;
constexpr int QuietMs = 30;
constexpr int GapMs = 10;
constexpr int SettleMs = 400;  // after the first screen: whatever runs in the background finishes
constexpr int Downs = 100;
constexpr int Pages = 3;
constexpr int Steps = 5;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_pager: %s\n", what);
    std::exit(1);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Prose-like lines of about 70 characters, some with colour codes, and the
// search word about once per 512 KB (first near the start of the second).
void MakeText(const fs::path& path, std::size_t bytes) {
    const char* words[] = {"the", "quiet", "|14modem|07", "sang", "over", "a", "copper", "line",
                           "and", "night", "came", "down", "on", "every", "board", "of", "town"};
    std::ofstream out(path, std::ios::binary);
    std::string line;
    unsigned seed = 7;
    const std::size_t every = std::min<std::size_t>(512 * 1024, bytes / 4);
    std::size_t written = 0, nextWord = std::min<std::size_t>(600 * 1024, bytes / 4);
    while (written < bytes) {
        line.clear();
        while (line.size() < 70) {
            seed = seed * 1103515245u + 12345u;
            line += words[(seed >> 16) % (sizeof words / sizeof words[0])];
            line += ' ';
        }
        if (written >= nextWord) {
            line += "a lantern";
            nextWord += every;
        }
        line += '\n';
        out << line;
        written += line.size();
    }
}

// The viewer over the whole screen, as a program of its own (this one run
// again), so that both sides pay for starting a process.
[[noreturn]] void RunViewer(const char* path) {
    TTerminal term;
    term.SetScreen(std::make_unique<TOutput>(true));
    term.SetKeyboard(TKeySource(term.Waits));
    // The line editor's end keys as start-up sets them.
    term.LineKeys.EndKeys = TText::Of(KeyEnter);
    term.LineKeys.EndKeysExt.Clear();
    TTextViewer viewer;
    viewer.TextFg = 7;
    viewer.TextBg = 16;
    viewer.BarFg = 7;
    viewer.BarBg = 0;
    viewer.WinX = 1;
    viewer.WinY = 1;
    viewer.WinWidth = 80;
    viewer.WinHeight = 23;
    viewer.Load(path);
    viewer.Run(term);
    term.Close();
    std::exit(0);
}

struct TOut {
    std::size_t Bytes = 0;
    double Ms = 0;  // to the last byte
};

// Reads until nothing has come for quietMs.
TOut Collect(int fd, Clock::time_point start, int quietMs) {
    TOut o;
    char buf[65536];
    auto last = start;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        last = Clock::now();
        o.Bytes += static_cast<std::size_t>(n);
    }
    o.Ms = std::chrono::duration<double, std::milli>(last - start).count();
    return o;
}

void Send(int fd, std::string_view keys) {
    if (write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Fail("write");
}

TOut Press(int fd, std::string_view key) {
    const auto start = Clock::now();
    Send(fd, key);
    return Collect(fd, start, QuietMs);
}

struct TFigures {
    std::vector<double> Open, Down, DownBytes, PgDn, PgDnBytes, Find, Total, Next, Prev, PeakMb, End;
};

struct TSide {
    std::vector<std::string> Argv;
    std::string_view FindKeys;  // up to the key that starts the search
    std::string_view FindGo;
    std::string_view Quit;
    std::string_view EndKey;  // to the end of the text
};

// Down as the terminal sends it once a program has asked for the keypad's
// application mode, as both do: a Down in the other mode ("\x1b[B") is no
// key to less, which only rings the bell.
constexpr std::string_view DownKey = "\x1bOB";

struct TChild {
    pid_t Pid = -1;
    int Master = -1;
    double OpenMs = 0;  // to the first screen
};

// The program started on a fresh 80 x 25 pty, and its first screen taken.
TChild Start(const TSide& side) {
    TChild c;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const auto start = Clock::now();
    c.Pid = forkpty(&c.Master, nullptr, nullptr, &size);
    if (c.Pid < 0) Fail("forkpty");
    if (c.Pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : side.Argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    c.OpenMs = Collect(c.Master, start, GapMs).Ms;
    return c;
}

// Quits the program and waits for it; its peak memory in MB.
double Finish(const TSide& side, const TChild& c) {
    if (write(c.Master, side.Quit.data(), side.Quit.size()) < 0) Fail("write");
    Collect(c.Master, Clock::now(), QuietMs);
    int status = 0;
    rusage use{};
    if (wait4(c.Pid, &status, 0, &use) != c.Pid) Fail("wait4");
    close(c.Master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("a program did not end cleanly");
    return static_cast<double>(use.ru_maxrss) / 1024.0;
}

// The end of the text asked for as soon as the first screen is there, while
// whatever goes on in the background after it still runs: to the last byte
// of the last screen.
void EndSession(const TSide& side, std::vector<double>& end) {
    const TChild c = Start(side);
    end.push_back(Press(c.Master, side.EndKey).Ms);
    Finish(side, c);
}

void Session(const TSide& side, TFigures& f) {
    const TChild c = Start(side);
    const int master = c.Master;
    f.Open.push_back(c.OpenMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
    Collect(master, Clock::now(), QuietMs);
    for (int i = 0; i < Downs; ++i) {
        const TOut down = Press(master, DownKey);
        f.Down.push_back(down.Ms);
        f.DownBytes.push_back(static_cast<double>(down.Bytes));
    }
    for (int i = 0; i < Pages; ++i) {
        const TOut page = Press(master, "\x1b[6~");
        f.PgDn.push_back(page.Ms);
        f.PgDnBytes.push_back(static_cast<double>(page.Bytes));
    }
    Send(master, side.FindKeys);
    Collect(master, Clock::now(), QuietMs);
    const auto asked = Clock::now();
    Send(master, side.FindGo);
    f.Find.push_back(Collect(master, asked, GapMs).Ms);
    const TOut rest = Collect(master, asked, SettleMs);
    f.Total.push_back(rest.Bytes > 0 ? rest.Ms : f.Find.back());
    for (int i = 0; i < Steps; ++i) f.Next.push_back(Press(master, "n").Ms);
    for (int i = 0; i < Steps; ++i) f.Prev.push_back(Press(master, "N").Ms);
    f.PeakMb.push_back(Finish(side, c));
    EndSession(side, f.End);
}

void Row(const char* what, double vesk, double less, const char* unit) {
    std::printf("  %-26s vesk %9.3f %-3s  less %9.3f %-3s  ratio %5.2fx\n", what, vesk, unit, less, unit,
                less > 0 ? vesk / less : 0.0);
}

void Compare(const fs::path& text, const char* label, const std::string& self) {
    const double mb = static_cast<double>(fs::file_size(text)) / (1 << 20);
    const TSide vesk{{self, "--viewer", text.string()}, std::string_view("\x06\x19lantern\r", 10), "y", "\x1b",
                     "\x1b[1;5F"};
    const TSide less{{"less", text.string()}, "/lantern", "\r", "q", "G"};
    TFigures v, l;
    for (int i = 0; i < Sessions; ++i) {
        Session(vesk, v);
        Session(less, l);
    }
    std::printf("%s text (%.2f MB), medians of %d sessions:\n", label, mb, Sessions);
    Row("open to first screen", Median(v.Open), Median(l.Open), "ms");
    Row("Down", Median(v.Down), Median(l.Down), "ms");
    Row("Down bytes", Median(v.DownBytes), Median(l.DownBytes), "B");
    Row("PgDn", Median(v.PgDn), Median(l.PgDn), "ms");
    Row("PgDn bytes", Median(v.PgDnBytes), Median(l.PgDnBytes), "B");
    Row("search, first match", Median(v.Find), Median(l.Find), "ms");
    Row("search, total shown", Median(v.Total), Median(l.Total), "ms");
    Row("search next (n)", Median(v.Next), Median(l.Next), "ms");
    Row("search previous (N)", Median(v.Prev), Median(l.Prev), "ms");
    Row("to end (Ctrl+End / G)", Median(v.End), Median(l.End), "ms");
    Row("peak memory", Median(v.PeakMb), Median(l.PeakMb), "MB");
    std::printf("  %-26s vesk %9.2fx the text's size\n", "peak memory / text", Median(v.PeakMb) / mb);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && std::string_view(argv[1]) == "--viewer") RunViewer(argv[2]);
    setenv("TERM", "xterm-256color", 1);
    setenv("LESSHISTFILE", "-", 1);
    unsetenv("LESS");
    if (std::system("less --version >/dev/null 2>&1") != 0) {
        std::printf("less: not available, no comparison\n");
        return 0;
    }
    char dirName[] = "/tmp/vesk-bench-pager.XXXXXX";
    if (mkdtemp(dirName) == nullptr) Fail("mkdtemp");
    const fs::path dir = dirName;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const struct {
        const char* Label;
        std::size_t Bytes;
    } sizes[] = {{"8 KB", 8 << 10}, {"10 MB", 10u << 20}, {"100 MB", 100u << 20}};
    for (const auto& s : sizes) {
        const fs::path text = dir / "text.txt";
        MakeText(text, s.Bytes);
        Compare(text, s.Label, self);
        fs::remove(text);
    }
    fs::remove_all(dir);
    return 0;
}
