/*
 * Starts this same program again as a reader's session on a new pty, in a temporary folder of its
 * own, and later ends both. Start makes the folder, forks and returns the pty's master end;
 * Signal, Reaped and KillNow act on the child through Pid, which is -1 once it has been collected.
 * EndSessionProcesses is the orderly way out, the destructor the abrupt one.
 */
#include "serve/session_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// Soft and Hard differ for processor time: the process gets SIGXCPU at 600 seconds and is killed
// at 610.
struct TLimit {
    int Resource;
    rlim_t Soft;
    rlim_t Hard;
};

// What one reader's process may take: no core files, no large files, few
// descriptors, bounded processor time and, without sanitizers (whose shadow
// memory needs terabytes of address space), bounded memory.
constexpr TLimit ProcessLimits[] = {
    {RLIMIT_CORE, 0, 0},
    {RLIMIT_FSIZE, 16 << 20, 16 << 20},
    {RLIMIT_NOFILE, 64, 64},
    {RLIMIT_CPU, 600, 610},
#if !defined(__SANITIZE_ADDRESS__)
    {RLIMIT_AS, 512 << 20, 512 << 20},
#endif
};

// In the child: signals as a fresh process has them (they were all held
// from before the fork, so that a handler of the room never runs here), no
// descriptor of the room's, the limits, then the program itself.
[[noreturn]] void RunReaderProcess(const std::string& dir, const std::string& name,
                                   const std::vector<std::string>& args, const std::vector<std::string>& env) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // Handlers are reset before the mask is cleared below, so a signal held back meanwhile meets
    // the default action.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors 0 to 2 are the pty and stay open.
    close_range(3, ~0U, 0);
    for (const TLimit& limit : ProcessLimits) {
        const rlimit value{limit.Soft, limit.Hard};
        setrlimit(limit.Resource, &value);
    }
    std::vector<char*> argv{const_cast<char*>(name.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve("/proc/self/exe", argv.data(), envp.data());
    _exit(127);
}

}  // namespace

TSessionProcess::~TSessionProcess() {
    KillNow();
    RemoveDir();
}

int TSessionProcess::Start(const std::string& base, const std::string& prefix, const std::string& name,
                           const std::vector<std::string>& args, std::vector<std::string> env, const winsize& size) {
    std::string dir = base + prefix + "XXXXXX";
    // mkdtemp replaces the X's in place, so dir holds the real name afterwards. If the fork fails
    // later, Dir stays set and RemoveDir can still clean up.
    if (mkdtemp(dir.data()) == nullptr) return -1;
    Dir = dir;
    env.push_back("HOME=" + Dir);
    env.push_back("TMPDIR=" + Dir);
    winsize window = size;
    int master = -1;
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    const pid_t pid = forkpty(&master, nullptr, nullptr, &window);
    if (pid == 0) RunReaderProcess(Dir, name, args, env);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) return -1;
    Pid = pid;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

void TSessionProcess::Signal(int sig) const {
    // A negative pid reaches the whole process group; forkpty makes the child leader of its own,
    // so its group id equals Pid.
    if (Pid > 0) kill(-Pid, sig);
}

bool TSessionProcess::Reaped() {
    if (Pid <= 0) return true;
    int status = 0;
    const pid_t r = waitpid(Pid, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, so it counts as collected.
    if (r == Pid || (r < 0 && errno == ECHILD)) Pid = -1;
    return Pid <= 0;
}

void TSessionProcess::KillNow() {
    // Needed because kill treats 0 and -1 as groups of processes, not as one.
    if (Pid <= 0) return;
    kill(-Pid, SIGKILL);
    // Reaches a child so freshly forked that it does not lead its group yet.
    kill(Pid, SIGKILL);
    int status = 0;
    waitpid(Pid, &status, 0);
    Pid = -1;
}

void TSessionProcess::RemoveDir() {
    if (Dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
    Dir.clear();
}

std::string SessionBase() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    if (base.back() != '/') base += '/';
    return base;
}

void EndSessionProcesses(const std::vector<TSessionProcess*>& processes) {
    // All are signalled first and share one deadline, so ending many sessions waits about one
    // ProcessLinger in total, not one each.
    for (TSessionProcess* p : processes) p->Signal(SIGHUP);
    const auto deadline = std::chrono::steady_clock::now() + ProcessLinger;
    for (TSessionProcess* p : processes) {
        while (!p->Reaped() && std::chrono::steady_clock::now() < deadline) usleep(10000);
        p->KillNow();
        p->RemoveDir();
    }
}
