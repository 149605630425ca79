// CPU time and memory of bassmod.so playing each of the project's tracks and
// a set of real-world modules, side by side with openmpt123 and xmp, all
// sending to one private PulseAudio null sink that this program starts and
// stops. Also: how long MusicFree takes, and whether the file sink and the
// no-sound device keep to real time. Prints figures, asserts nothing.
//
// Environment: BENCH_PLAYER_SECONDS (20) per module; BENCH_PLAYER_MODULES, a
// directory searched for modules instead of /usr/share (where Debian's game
// data packages keep theirs); BENCH_PLAYER_PER_FORMAT (3) of each format.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "player/bassmod.h"
#include "tests/player/test_module.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What /proc tells of a running process at one moment.
struct Snapshot {
    double cpu_seconds = 0;  // all its threads so far
    long peak_rss_kb = 0;
    long private_kb = 0;  // pages only this process maps
    long shared_kb = 0;   // pages other processes map too (libraries, the sound server's memory)
};

struct Usage {
    double cpu_seconds = 0;      // user + system, the whole run
    double playing_seconds = 0;  // CPU between the two snapshots: playing, start-up left out
    Snapshot last;
    bool ok = false;  // ran until it was stopped, or ended by itself with status 0
};

struct Run {
    pid_t pid = -1;
    bool stop_with_signal = false;  // the reference players play until told to stop
    Snapshot first;
    Snapshot last;
};

long KbField(const std::string& line, const char* name) {
    return line.rfind(name, 0) == 0 ? std::atol(line.c_str() + std::strlen(name)) : 0;
}

// CPU time from schedstat (nanoseconds, per thread); the peak from status
// and the memory split from smaps_rollup. rusage's ru_maxrss would also
// count the forked bench process from before the exec.
Snapshot Take(pid_t pid) {
    Snapshot snap;
    std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (stat >> nanoseconds) snap.cpu_seconds += nanoseconds / 1e9;
    }
    std::string line;
    for (std::ifstream status(proc + "/status"); std::getline(status, line);)
        snap.peak_rss_kb += KbField(line, "VmHWM:");
    for (std::ifstream rollup(proc + "/smaps_rollup"); std::getline(rollup, line);) {
        snap.private_kb += KbField(line, "Private_Clean:") + KbField(line, "Private_Dirty:");
        snap.shared_kb += KbField(line, "Shared_Clean:") + KbField(line, "Shared_Dirty:");
    }
    return snap;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Starts argv with extra environment entries, stdin from /dev/null, stdout
// to `out_path` (or nowhere), stderr to `err_path` (or nowhere).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out_path = "",
            const std::string& err_path = "") {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.empty() ? "/dev/null" : out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.empty() ? "/dev/null" : err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

Usage Reap(const Run& run) {
    if (run.stop_with_signal) kill(run.pid, SIGTERM);
    int status = 0;
    rusage ru{};
    Usage u;
    if (wait4(run.pid, &status, 0, &ru) != run.pid) return u;
    u.cpu_seconds = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
    u.playing_seconds = run.last.cpu_seconds - run.first.cpu_seconds;
    u.last = run.last;
    u.ok = run.stop_with_signal
               ? (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)
               : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return u;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// ---- Host mode: a minimal program around the library ----

// bench_player --host DEVICE MODULE SECONDS: plays MODULE for SECONDS, then
// prints how long MusicFree took in milliseconds.
int Host(int device, const char* module, double seconds) {
    void* lib = dlopen(PLAYER_LIBRARY, RTLD_LAZY);
    if (lib == nullptr) return 2;
    auto init = reinterpret_cast<TBassInit>(dlsym(lib, "BASSMOD_Init"));
    auto free_all = reinterpret_cast<TBassFree>(dlsym(lib, "BASSMOD_Free"));
    auto load = reinterpret_cast<TBassMusicLoad>(dlsym(lib, "BASSMOD_MusicLoad"));
    auto play = reinterpret_cast<TBassMusicPlay>(dlsym(lib, "BASSMOD_MusicPlay"));
    auto free_music = reinterpret_cast<TBassMusicFree>(dlsym(lib, "BASSMOD_MusicFree"));
    if (!init(device, 44100, 0)) return 3;
    if (!load(0, module, 0, 0, 774) || !play()) return 4;
    Sleep(seconds);
    auto before = Clock::now();
    free_music();
    double stop_ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    free_all();
    std::printf("%.1f\n", stop_ms);
    return 0;
}

// ---- The private sound server ----

class PulseServer {
public:
    std::string dir;
    pid_t pid = -1;

    explicit PulseServer(const std::string& d) : dir(d) {}
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Socket() const { return dir + "/native"; }
    // Environment for the server and its clients: everything under `dir`.
    std::vector<std::string> Env() const {
        return {"HOME=" + dir, "PULSE_RUNTIME_PATH=" + dir, "PULSE_STATE_PATH=" + dir, "PULSE_SERVER=unix:" + Socket(),
                "ALSA_CONFIG_PATH=" + dir + "/alsa-pulse.conf"};
    }

    bool Start() {
        std::ofstream(dir + "/alsa-pulse.conf") << "pcm.default { type pulse }\n";
        pid = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                     "--log-level=error", "-L", "module-null-sink sink_name=bench", "-L",
                     "module-native-protocol-unix auth-anonymous=1 socket=" + Socket()},
                    Env());
        for (int i = 0; i < 500; ++i) {
            if (fs::exists(Socket())) return true;
            Sleep(0.01);
        }
        return false;
    }
};

// ---- The comparison ----

struct Player {
    const char* name;
    std::vector<std::string> args;  // the track's path is appended
};

std::vector<std::string> Tracks(const std::string& dir) {
    std::vector<std::string> found;
    for (const char* name : {"music1.mod", "music2.mod", "music3.mod", "music4.it", "music5.it"}) {
        std::string path = std::string(VESK_SOURCE_DIR) + "/issues/01/" + name;
        if (fs::exists(path)) found.push_back(path);
    }
    if (found.empty()) {
        found.push_back(dir + "/generated.mod");
        std::ofstream out(found.back(), std::ios::binary);
        player_test::Bytes bytes = player_test::MelodyModule();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return found;
}

// "MOD", "S3M", "XM" or "IT" from the file's own signature; empty for
// anything else (the file names alone would also take in compilers' .mod
// files).
std::string FormatOf(const fs::path& path) {
    std::string head(1084, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.rfind("Extended Module: ", 0) == 0) return "XM";
    if (head.rfind("IMPM", 0) == 0) return "IT";
    if (head.size() >= 48 && head.compare(44, 4, "SCRM") == 0) return "S3M";
    if (head.size() < 1084) return {};
    std::string tag = head.substr(1080, 4);
    bool channels = (std::isdigit(static_cast<unsigned char>(tag[0])) && tag.substr(1) == "CHN") ||
                    (std::isdigit(static_cast<unsigned char>(tag[0])) &&
                     std::isdigit(static_cast<unsigned char>(tag[1])) && tag.substr(2) == "CH");
    return channels || tag == "M.K." || tag == "M!K!" || tag == "FLT4" || tag == "FLT8" ? "MOD" : "";
}

// Modules under `root` with a module's file name ending, up to `per_format`
// of each format, spread over the sizes from smallest to largest.
std::vector<std::string> FoundModules(const std::string& root, std::size_t per_format) {
    std::map<std::string, std::vector<std::pair<std::uintmax_t, std::string>>> by_format;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         it != end; it.increment(error)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!it->is_regular_file(error) || (ext != ".mod" && ext != ".s3m" && ext != ".xm" && ext != ".it")) continue;
        std::string format = FormatOf(it->path());
        if (!format.empty()) by_format[format].emplace_back(it->file_size(error), it->path().string());
    }
    std::vector<std::string> chosen;
    for (auto& [format, files] : by_format) {
        std::sort(files.begin(), files.end());
        std::size_t take = std::min(per_format, files.size());
        for (std::size_t i = 0; i < take; ++i)
            chosen.push_back(files[take == 1 ? 0 : i * (files.size() - 1) / (take - 1)].second);
    }
    return chosen;
}

// CPU totals of one set of modules, for the ratios.
struct Totals {
    std::size_t modules = 0;
    double ours_playing = 0;
    double ours_all = 0;
    std::vector<double> playing;  // per reference player
    std::vector<double> all;

    explicit Totals(std::size_t players) : playing(players), all(players) {}
    void Add(const std::vector<Usage>& usage) {
        for (const Usage& u : usage)
            if (!u.ok) return;
        ++modules;
        ours_playing += usage[0].playing_seconds;
        ours_all += usage[0].cpu_seconds;
        for (std::size_t i = 1; i < usage.size(); ++i) {
            playing[i - 1] += usage[i].playing_seconds;
            all[i - 1] += usage[i].cpu_seconds;
        }
    }
};

const char* Target(const std::string& player) {
    if (player == "openmpt123") return " (target <= 0.80)";
    if (player == "xmp") return " (target <= 0.90)";
    return "";
}

void PrintTotals(const char* what, const Totals& t, const std::vector<Player>& others) {
    std::printf("%s, %zu modules played by all four:\n", what, t.modules);
    if (t.modules == 0) return;
    std::printf("  playing CPU, bassmod.so / other:");
    for (std::size_t i = 0; i < others.size(); ++i)
        std::printf("%s %s %.2f%s", i ? "," : "", others[i].name, t.ours_playing / t.playing[i],
                    Target(others[i].name));
    std::printf("\n  whole run with start-up:");
    for (std::size_t i = 0; i < others.size(); ++i)
        std::printf("%s %s %.2f", i ? "," : "", others[i].name, t.ours_all / t.all[i]);
    std::printf("\n");
}

void PrintUsage(const Usage& u) {
    if (!u.ok) {
        std::printf(" | %27s", "failed");
        return;
    }
    std::printf(" | %6.1f %6.1f %6.2f %6.2f", u.playing_seconds * 1e3, u.cpu_seconds * 1e3, u.last.private_kb / 1024.0,
                u.last.shared_kb / 1024.0);
}

// Largest private and shared memory seen of each player.
void PrintMemory(const std::vector<Snapshot>& largest, const std::vector<Player>& others) {
    std::printf("largest memory while playing, private / shared / peak RSS MB: bassmod.so %.2f / %.2f / %.1f",
                largest[0].private_kb / 1024.0, largest[0].shared_kb / 1024.0, largest[0].peak_rss_kb / 1024.0);
    for (std::size_t i = 0; i < others.size(); ++i)
        std::printf("; %s %.2f / %.2f / %.1f", others[i].name, largest[i + 1].private_kb / 1024.0,
                    largest[i + 1].shared_kb / 1024.0, largest[i + 1].peak_rss_kb / 1024.0);
    std::printf("\n");
}

const std::vector<Player> kOthers = {
    {"openmpt123",
     {"openmpt123", "--batch", "--quiet", "--driver", "pulseaudio", "--samplerate", "44100", "--no-float", "--repeat",
      "-1"}},
    {"openmpt123 -f4",
     {"openmpt123", "--batch", "--quiet", "--driver", "pulseaudio", "--samplerate", "44100", "--no-float", "--repeat",
      "-1", "--filter", "4"}},
    {"xmp", {"xmp", "-q", "--nocmd", "-l", "-d", "pulseaudio", "-f", "44100"}},
};

// The first snapshot comes after start-up (loading the libraries, the
// module, connecting to the sound server), the last just before
// bassmod.so's host stops by itself after `seconds`.
constexpr double kStartUpSeconds = 1.5;

// Plays `track` with all four players at once; bassmod.so's usage first.
std::vector<Usage> PlayAll(const PulseServer& pulse, const std::string& self, const std::string& track, double seconds,
                           std::string& stop_ms, bool& printed) {
    std::string stop_file = pulse.dir + "/stop.txt";
    std::string err_file = pulse.dir + "/host-stderr.txt";
    std::vector<Run> runs;
    runs.push_back({Spawn({self, "--host", "-1", track, std::to_string(seconds)}, pulse.Env(), stop_file, err_file),
                    false,
                    {},
                    {}});
    for (const Player& p : kOthers) {
        std::vector<std::string> args = p.args;
        args.push_back(track);
        runs.push_back({Spawn(args, pulse.Env()), true, {}, {}});
    }
    Sleep(kStartUpSeconds);
    for (Run& r : runs) r.first = Take(r.pid);
    Sleep(seconds - kStartUpSeconds - 0.2);
    for (Run& r : runs) r.last = Take(r.pid);
    Sleep(0.4);
    std::vector<Usage> usage;
    for (const Run& r : runs) usage.push_back(Reap(r));
    stop_ms = ReadText(stop_file);
    if (!stop_ms.empty() && stop_ms.back() == '\n') stop_ms.pop_back();
    printed = !ReadText(err_file).empty();
    return usage;
}

void Compare(const PulseServer& pulse, const std::string& self, const std::vector<std::string>& tracks,
             const std::vector<std::string>& found, double seconds) {
    std::printf("%-24s", "module");
    for (const char* name : {"bassmod.so", "openmpt123", "openmpt123 -f4", "xmp"}) std::printf(" | %-27s", name);
    std::printf(" | MusicFree\n%-24s", "");
    for (int i = 0; i < 4; ++i) std::printf(" | %6s %6s %6s %6s", "play", "all", "priv", "shared");
    std::printf(" |\n%-24s", "");
    for (int i = 0; i < 4; ++i) std::printf(" | %6s %6s %6s %6s", "cpu ms", "cpu ms", "MB", "MB");
    std::printf(" |\n");

    Totals project(kOthers.size()), world(kOthers.size()), both(kOthers.size());
    std::vector<Snapshot> largest(kOthers.size() + 1);
    std::vector<std::string> all = tracks;
    all.insert(all.end(), found.begin(), found.end());
    for (std::size_t n = 0; n < all.size(); ++n) {
        std::string stop_ms;
        bool printed = false;
        std::vector<Usage> usage = PlayAll(pulse, self, all[n], seconds, stop_ms, printed);
        std::printf("%-24.24s", fs::path(all[n]).filename().c_str());
        for (const Usage& u : usage) PrintUsage(u);
        std::printf(" | %s ms%s\n", stop_ms.c_str(), printed ? " (library printed to stderr!)" : "");
        (n < tracks.size() ? project : world).Add(usage);
        both.Add(usage);
        for (std::size_t i = 0; i < usage.size(); ++i) {
            largest[i].private_kb = std::max(largest[i].private_kb, usage[i].last.private_kb);
            largest[i].shared_kb = std::max(largest[i].shared_kb, usage[i].last.shared_kb);
            largest[i].peak_rss_kb = std::max(largest[i].peak_rss_kb, usage[i].last.peak_rss_kb);
        }
    }
    std::printf("\n");
    PrintTotals("the project's tracks", project, kOthers);
    PrintTotals("real-world modules", world, kOthers);
    PrintTotals("all in this run", both, kOthers);
    PrintMemory(largest, kOthers);
}

// Loudest sample the null sink's monitor carries during `seconds`.
int MonitorPeak(const PulseServer& pulse, double seconds) {
    std::string recording = pulse.dir + "/monitor.raw";
    Run rec{Spawn({"parec", "--raw", "--device=bench.monitor", "--format=s16le", "--rate=44100", "--channels=2",
                   "--latency-msec=20"},
                  pulse.Env(), recording),
            true,
            {},
            {}};
    Sleep(seconds);
    Reap(rec);
    std::ifstream in(recording, std::ios::binary);
    int peak = 0;
    std::int16_t sample;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) peak = std::max(peak, std::abs(int{sample}));
    return peak;
}

// Stops the player process for a second, so that the sound server runs dry
// (an underrun), and listens whether the music comes back after it.
void Underrun(const PulseServer& pulse, const std::string& self, const std::string& track) {
    Run host{Spawn({self, "--host", "-1", track, "7"}, pulse.Env()), false, {}, {}};
    Sleep(1.5);
    int before = MonitorPeak(pulse, 1);
    kill(host.pid, SIGSTOP);
    Sleep(1);
    kill(host.pid, SIGCONT);
    Sleep(0.5);
    int after = MonitorPeak(pulse, 1.5);
    Usage u = Reap(host);
    std::printf("after a 1 s stall of the player: sound %s (peak %d before, %d after)%s\n",
                after > 0 ? "comes back" : "is gone", before, after, u.ok ? "" : ", player failed");
}

// The sinks that do not keep time themselves: ALSA's file PCM and the
// no-sound device. Prints audio seconds produced per wall second and CPU.
void Pacing(const std::string& dir, const std::string& self, const std::string& track, double seconds) {
    std::string capture = dir + "/paced.raw";
    std::string config = dir + "/alsa-file.conf";
    std::ofstream(config) << "pcm.default { type file slave { pcm { type null } } file \"" << capture
                          << "\" format \"raw\" }\n";
    for (int device : {-1, -2}) {
        auto start = Clock::now();
        Run run{Spawn({self, "--host", std::to_string(device), track, std::to_string(seconds)},
                      {"ALSA_CONFIG_PATH=" + config}),
                false,
                {},
                {}};
        Sleep(seconds - 0.2);
        run.last = Take(run.pid);
        Usage u = Reap(run);
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (device == -1) {
            double audio = static_cast<double>(fs::exists(capture) ? fs::file_size(capture) : 0) / (44100.0 * 4);
            std::printf("ALSA file sink: %.2f s of audio in %.2f s, cpu %.3f s, peak %.1f MB%s\n", audio, wall,
                        u.cpu_seconds, u.last.peak_rss_kb / 1024.0, u.ok ? "" : " (failed)");
        } else {
            std::printf("no-sound device: %.2f s, cpu %.3f s, peak %.1f MB%s\n", wall, u.cpu_seconds,
                        u.last.peak_rss_kb / 1024.0, u.ok ? "" : " (failed)");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--host") == 0) return Host(std::atoi(argv[2]), argv[3], std::atof(argv[4]));

    // A line at a time, also into a pipe: the run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    double seconds = 20;
    if (const char* s = std::getenv("BENCH_PLAYER_SECONDS")) seconds = std::max(3.0, std::atof(s));
    std::size_t per_format = 3;
    if (const char* s = std::getenv("BENCH_PLAYER_PER_FORMAT")) per_format = std::strtoul(s, nullptr, 10);
    const char* modules = std::getenv("BENCH_PLAYER_MODULES");
    std::string root = modules != nullptr && *modules != '\0' ? modules : "/usr/share";
    char name[] = "/tmp/bench-player-XXXXXX";
    if (mkdtemp(name) == nullptr) return 1;
    std::string dir = name;
    std::string self = fs::canonical("/proc/self/exe");
    std::vector<std::string> tracks = Tracks(dir);
    std::vector<std::string> found = FoundModules(root, per_format);

    std::printf(
        "bassmod.so renders with libopenmpt: cubic interpolation (4 taps), default volume "
        "ramping (flag 2), no dither, 44100 Hz 16-bit stereo\n");
    std::printf(
        "openmpt123: 44100 Hz 16-bit, its default 8-tap sinc filter; openmpt123 -f4: the same "
        "with the 4-tap filter; xmp: its defaults (spline)\n");
    std::printf(
        "%.0f s per module, all four players at once into one private PulseAudio null sink.\n"
        "play: CPU from %.1f s after the start to the end, start-up left out; all: the whole run; "
        "priv / shared: the memory only the player maps / it shares with other processes, "
        "near the end\n",
        seconds, kStartUpSeconds);
    std::printf("real-world modules: %zu found under %s, at most %zu of each format%s\n\n", found.size(), root.c_str(),
                per_format,
                found.empty() ? " (install Debian's game data, scripts/install-deps.sh bench, or set "
                                "BENCH_PLAYER_MODULES)"
                              : "");
    {
        PulseServer pulse(dir);
        if (pulse.Start()) {
            Compare(pulse, self, tracks, found, seconds);
            Underrun(pulse, self, tracks.front());
        } else {
            std::printf("PulseAudio did not start: no comparison\n");
        }
    }
    std::printf("\n");
    Pacing(dir, self, tracks.front(), 3);
    fs::remove_all(dir);
    return 0;
}
