#include "tests/support/room_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace

TRoomProcess::~TRoomProcess() {
    Stop();
    if (!TmpDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(TmpDir, ec);
    }
    if (!LogFile.empty()) unlink(LogFile.c_str());
}

bool TRoomProcess::Start(const std::string& vesk, const std::vector<std::string>& room,
                         const std::vector<std::string>& switches) {
    char tmpl[] = "/tmp/vesk-roomtest.XXXXXX";
    if (TmpDir.empty() && mkdtemp(tmpl) == nullptr) return Error = "mkdtemp failed", false;
    if (TmpDir.empty()) TmpDir = tmpl;
    if (KeepLog) LogFile = TmpDir + ".log";
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return Error = "pipe failed", false;
    std::vector<std::string> args = {vesk};
    args.insert(args.end(), room.begin(), room.end());
    args.insert(args.end(), switches.begin(), switches.end());
    const std::string tmpEnv = "TMPDIR=" + TmpDir;
    Pid = fork();
    if (Pid == 0) {
        dup2(out[1], 1);
        if (!LogFile.empty()) {
            const int log = open(LogFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(log, 2);
        }
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        putenv(const_cast<char*>(tmpEnv.c_str()));
        if (!WorkDir.empty() && chdir(WorkDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char buf[256];
        fd_set set;
        FD_ZERO(&set);
        FD_SET(out[0], &set);
        timeval tv{0, 100000};
        if (select(out[0] + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const auto colon = line.rfind(':');
    if (colon == std::string::npos || line.find(" at ") == std::string::npos)
        return Error = "the room did not start: " + line, false;
    Port = std::atoi(line.c_str() + colon + 1);
    return Port > 0;
}

int TRoomProcess::Stop() {
    if (Pid <= 0) return -1;
    kill(Pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(Pid, &status, WNOHANG) == Pid) {
            Pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(Pid, SIGKILL);
    waitpid(Pid, &status, 0);
    Pid = -1;
    return -1;
}

bool TRoomProcess::Running() const {
    int status = 0;
    return Pid > 0 && waitpid(Pid, &status, WNOHANG) == 0;
}

std::vector<std::string> TRoomProcess::Leftovers() const { return Entries(TmpDir); }

bool TRoomProcess::WaitNoLeftovers(int timeoutMs) const {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (Leftovers().empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Leftovers().empty();
}

long TRoomProcess::RssKib() const {
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

std::vector<pid_t> TRoomProcess::Sessions() const {
    std::vector<pid_t> out;
    std::ifstream children("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) + "/children");
    pid_t pid = 0;
    while (children >> pid) out.push_back(pid);
    return out;
}

std::string TRoomProcess::LogText() const {
    std::ifstream in(LogFile);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
