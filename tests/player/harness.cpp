#include "tests/player/harness.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/player_render.h"

namespace player_test {

namespace {

// Adds to `error` instead of stopping, so that one Open names each missing entry point.
template <typename Fn>
void Find(void* handle, const char* name, Fn& fn, std::string& error) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (fn == nullptr) error += std::string("missing ") + name + "; ";
}

std::string ReadAllFrom(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

[[noreturn]] void ChildMain(const std::string& alsa_config, const ChildBody& body, int report_fd, int err_fd) {
    alarm(30);  // a hung stop shows as a killed child, not a hung test run
    dup2(err_fd, STDERR_FILENO);
    // Set in the child before the library is opened, so the parent's environment stays as it was.
    setenv("ALSA_CONFIG_PATH", alsa_config.c_str(), 1);
    Api api;
    std::string failure = api.Open();
    if (failure.empty()) failure = body(api);
    if (write(report_fd, failure.data(), failure.size()) < 0) _exit(3);
    close(report_fd);
    std::exit(0);
}

}  // namespace

std::string Api::Open() {
    handle = dlopen(PLAYER_LIBRARY, RTLD_LAZY);
    if (handle == nullptr) return dlerror();
    std::string error;
    Find(handle, "BASSMOD_Init", Init, error);
    Find(handle, "BASSMOD_Free", Free, error);
    Find(handle, "BASSMOD_MusicLoad", MusicLoad, error);
    Find(handle, "BASSMOD_MusicPlay", MusicPlay, error);
    Find(handle, "BASSMOD_MusicFree", MusicFree, error);
    Find(handle, "BASSMOD_MusicGetLength", MusicGetLength, error);
    Find(handle, "BASSMOD_MusicPause", MusicPause, error);
    Find(handle, "BASSMOD_MusicResume", MusicResume, error);
    Find(handle, "BASSMOD_MusicSetPosition", MusicSetPosition, error);
    Find(handle, "BASSMOD_MusicIsActive", MusicIsActive, error);
    Find(handle, "BASSMOD_MusicSetLoop", MusicSetLoop, error);
    Find(handle, "BASSMOD_MusicGetPosition", MusicGetPosition, error);
    Find(handle, "BASSMOD_SetVolume", SetVolume, error);
    Find(handle, "BASSMOD_GetVolume", GetVolume, error);
    return error;
}

ChildOutcome RunChild(const std::string& alsa_config, const ChildBody& body) {
    ChildOutcome outcome;
    char err_path[] = "/tmp/player-test-stderr-XXXXXX";
    int err_fd = mkstemp(err_path);
    int report[2];
    if (err_fd < 0 || pipe(report) != 0) {
        outcome.failure = "no temp file or pipe";
        return outcome;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        ChildMain(alsa_config, body, report[1], err_fd);
    }
    // The parent must give up its own write end, or the read below would not see the end of the
    // pipe.
    close(report[1]);
    // Drained before waitpid: a child with more to write than the pipe holds would otherwise block
    // while the parent waits for it.
    outcome.failure = ReadAllFrom(report[0]);
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exited = WIFEXITED(status);
    // A child ended by signal 14 gives -14, which cannot be mistaken for an exit status.
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Parent and child share one file offset after the fork, so the child's writes have left it at
    // the end of the text.
    lseek(err_fd, 0, SEEK_SET);
    outcome.stderr_text = ReadAllFrom(err_fd);
    close(err_fd);
    unlink(err_path);
    return outcome;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WaitForSize(const std::string& path, std::size_t bytes) {
    for (int waited = 0; waited < 15000; waited += 10) {
        if (FileSize(path) >= bytes) return true;
        SleepMs(10);
    }
    return false;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division drops an odd last byte, so half a sample at the end of the file is ignored.
    std::vector<std::int16_t> samples(raw.size() / sizeof(std::int16_t));
    raw.copy(reinterpret_cast<char*>(samples.data()), samples.size() * sizeof(std::int16_t));
    return samples;
}

std::vector<std::int16_t> Reference(const Bytes& module, std::int32_t flags, std::size_t frames) {
    return test_support::RenderLikePlayer(module.data(), module.size(), kRate, flags, frames);
}

}  // namespace player_test
