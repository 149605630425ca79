// CPU time and peak memory of bassmod.so playing each track, side by side
// with openmpt123 and xmp, all sending to one private PulseAudio null sink
// that this program starts and stops. Also: how long MusicFree takes, and
// whether the file sink and the no-sound device keep to real time.
// Prints figures, asserts nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "player/bassmod.h"
#include "tests/player/test_module.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Usage {
  double cpu_seconds = 0;  // user + system
  long peak_rss_kb = 0;
  bool ok = false;  // ran until it was stopped, or ended by itself with status 0
};

struct Run {
  pid_t pid = -1;
  bool stop_with_signal = false;  // the reference players play until told to stop
  long peak_rss_kb = 0;
};

// The process's own peak, from /proc. rusage's ru_maxrss would also count the
// forked bench process from before the exec.
void SamplePeak(Run& run) {
  std::ifstream status("/proc/" + std::to_string(run.pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) run.peak_rss_kb = std::atol(line.c_str() + 6);
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Starts argv with extra environment entries, stdin from /dev/null, stdout
// to `out_path` (or nowhere), stderr to `err_path` (or nowhere).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out_path = "", const std::string& err_path = "") {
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
  u.peak_rss_kb = run.peak_rss_kb;
  u.ok = run.stop_with_signal ? (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                                    (WIFEXITED(status) && WEXITSTATUS(status) == 0)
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
    return {"HOME=" + dir, "PULSE_RUNTIME_PATH=" + dir, "PULSE_STATE_PATH=" + dir,
            "PULSE_SERVER=unix:" + Socket(), "ALSA_CONFIG_PATH=" + dir + "/alsa-pulse.conf"};
  }

  bool Start() {
    std::ofstream(dir + "/alsa-pulse.conf") << "pcm.default { type pulse }\n";
    pid = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--log-level=error", "-L", "module-null-sink sink_name=bench",
                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + Socket()},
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
    std::string path = std::string(VESK_SOURCE_DIR) + "/resources/" + name;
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

void PrintRatio(const Usage& ours, const Usage& other) {
  if (!other.ok || other.cpu_seconds <= 0 || other.peak_rss_kb <= 0) {
    std::printf(" | %20s", "failed");
    return;
  }
  std::printf(" | %6.2f %6.1f %4.2f %4.2f", other.cpu_seconds, other.peak_rss_kb / 1024.0,
              ours.cpu_seconds / other.cpu_seconds,
              static_cast<double>(ours.peak_rss_kb) / static_cast<double>(other.peak_rss_kb));
}

void Compare(const PulseServer& pulse, const std::string& self, const std::vector<std::string>& tracks,
             double seconds) {
  const std::vector<Player> others = {
      {"openmpt123", {"openmpt123", "--batch", "--quiet", "--driver", "pulseaudio", "--samplerate",
                      "44100", "--no-float", "--repeat", "-1"}},
      {"openmpt123 -f4", {"openmpt123", "--batch", "--quiet", "--driver", "pulseaudio",
                          "--samplerate", "44100", "--no-float", "--repeat", "-1", "--filter", "4"}},
      {"xmp", {"xmp", "-q", "--nocmd", "-l", "-d", "pulseaudio", "-f", "44100"}},
  };
  std::printf("%-11s %6s %6s", "track", "cpu s", "rss MB");
  for (const Player& p : others) std::printf(" | %-20s", p.name);
  std::printf(" | %s\n%-11s %13s", "MusicFree", "", "bassmod.so");
  for (std::size_t i = 0; i < others.size(); ++i) std::printf(" | %6s %6s %4s %4s", "cpu s", "rss MB", "cpu", "rss");
  std::printf(" |\n");

  Usage total_ours, total_ref;
  for (const std::string& track : tracks) {
    std::vector<Run> runs;
    std::string stop_file = pulse.dir + "/stop.txt";
    std::string err_file = pulse.dir + "/host-stderr.txt";
    runs.push_back({Spawn({self, "--host", "-1", track, std::to_string(seconds)}, pulse.Env(), stop_file, err_file),
                    false});
    for (const Player& p : others) {
      std::vector<std::string> args = p.args;
      args.push_back(track);
      runs.push_back({Spawn(args, pulse.Env()), true});
    }
    // bassmod.so's host stops by itself after `seconds`: sample just before.
    Sleep(seconds - 0.2);
    for (Run& r : runs) SamplePeak(r);
    Sleep(0.4);
    std::vector<Usage> usage;
    for (const Run& r : runs) usage.push_back(Reap(r));
    std::string stop_ms = ReadText(stop_file);
    if (!stop_ms.empty() && stop_ms.back() == '\n') stop_ms.pop_back();
    std::string printed = ReadText(err_file);

    std::printf("%-11s", fs::path(track).filename().c_str());
    if (usage[0].ok) {
      std::printf(" %6.2f %6.1f", usage[0].cpu_seconds, usage[0].peak_rss_kb / 1024.0);
    } else {
      std::printf(" %13s", "failed");
    }
    for (std::size_t i = 1; i < usage.size(); ++i) PrintRatio(usage[0], usage[i]);
    std::printf(" | %s ms%s\n", stop_ms.c_str(), printed.empty() ? "" : " (library printed to stderr!)");
    total_ours.cpu_seconds += usage[0].cpu_seconds;
    total_ours.peak_rss_kb = std::max(total_ours.peak_rss_kb, usage[0].peak_rss_kb);
    total_ref.cpu_seconds += usage[1].cpu_seconds;
    total_ref.peak_rss_kb = std::max(total_ref.peak_rss_kb, usage[1].peak_rss_kb);
  }
  std::printf("all tracks: bassmod.so %.2f s cpu, peak %.1f MB; openmpt123 %.2f s, peak %.1f MB; "
              "cpu ratio %.2f (target <= 1.0), rss ratio %.2f (target <= 1.0)\n",
              total_ours.cpu_seconds, total_ours.peak_rss_kb / 1024.0, total_ref.cpu_seconds,
              total_ref.peak_rss_kb / 1024.0, total_ours.cpu_seconds / total_ref.cpu_seconds,
              static_cast<double>(total_ours.peak_rss_kb) / static_cast<double>(total_ref.peak_rss_kb));
}

// Loudest sample the null sink's monitor carries during `seconds`.
int MonitorPeak(const PulseServer& pulse, double seconds) {
  std::string recording = pulse.dir + "/monitor.raw";
  Run rec{Spawn({"parec", "--raw", "--device=bench.monitor", "--format=s16le", "--rate=44100",
                 "--channels=2", "--latency-msec=20"},
                pulse.Env(), recording),
          true};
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
  Run host{Spawn({self, "--host", "-1", track, "7"}, pulse.Env()), false};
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
            false};
    Sleep(seconds - 0.2);
    SamplePeak(run);
    Usage u = Reap(run);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (device == -1) {
      double audio = static_cast<double>(fs::exists(capture) ? fs::file_size(capture) : 0) / (44100.0 * 4);
      std::printf("ALSA file sink: %.2f s of audio in %.2f s, cpu %.3f s, peak %.1f MB%s\n", audio,
                  wall, u.cpu_seconds, u.peak_rss_kb / 1024.0, u.ok ? "" : " (failed)");
    } else {
      std::printf("no-sound device: %.2f s, cpu %.3f s, peak %.1f MB%s\n", wall, u.cpu_seconds,
                  u.peak_rss_kb / 1024.0, u.ok ? "" : " (failed)");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--host") == 0)
    return Host(std::atoi(argv[2]), argv[3], std::atof(argv[4]));

  double seconds = 20;
  if (const char* s = std::getenv("BENCH_PLAYER_SECONDS")) seconds = std::atof(s);
  char name[] = "/tmp/bench-player-XXXXXX";
  if (mkdtemp(name) == nullptr) return 1;
  std::string dir = name;
  std::string self = fs::canonical("/proc/self/exe");
  std::vector<std::string> tracks = Tracks(dir);

  std::printf("bassmod.so renders with libopenmpt: cubic interpolation (4 taps), default volume "
              "ramping (flag 2), no dither, 44100 Hz 16-bit stereo\n");
  std::printf("openmpt123: 44100 Hz 16-bit, its default 8-tap sinc filter; openmpt123 -f4: the same "
              "with the 4-tap filter; xmp: its defaults (spline)\n");
  std::printf("%.0f s per track, all four players at once into one private PulseAudio null sink; "
              "ratios are bassmod.so / other\n\n", seconds);
  {
    PulseServer pulse(dir);
    if (pulse.Start()) {
      Compare(pulse, self, tracks, seconds);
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
