#include "tests/serve/ssh_readers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const Sshd = "/usr/sbin/sshd";
const char* const Ssh = "/usr/bin/ssh";
const char* const SshKeygen = "/usr/bin/ssh-keygen";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (output != nullptr) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// A loopback port nobody listens on right now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool Connects(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Removes every line of text that starts with one of the prefixes.
std::string WithoutLines(const std::string& text, std::initializer_list<std::string_view> prefixes) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        const bool drop =
            std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return line.rfind(p, 0) == 0; });
        if (!drop) kept += line + "\n";
    }
    return kept;
}

// Replaces the one occurrence of from in text; false when there is not
// exactly one.
bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

}  // namespace

TSshServer::~TSshServer() { Stop(); }

bool TSshServer::Fail(std::string why, bool skip) {
    Error = std::move(why);
    Skip = skip;
    return false;
}

bool TSshServer::Start(const std::string& vesk, const std::string& recipe, int maxStartups, int perAddress) {
    if (geteuid() != 0) return Fail("needs root: it makes a test account and runs sshd", true);
    for (const char* tool : {Sshd, Ssh, SshKeygen})
        if (access(tool, X_OK) != 0)
            return Fail(std::string(tool) + " is missing (openssh-server, openssh-client)", true);

    char name[] = "/tmp/vesk-sshd-XXXXXX";
    if (mkdtemp(name) == nullptr) return Fail("mkdtemp failed");
    Dir = name;
    // The account must reach the program and its home through this folder.
    chmod(Dir.c_str(), 0755);
    if (!MakeAccount()) return false;

    std::string out;
    const std::string hostKey = Dir + "/host_key";
    ClientKey = Dir + "/client_key";
    for (const std::string& key : {hostKey, ClientKey})
        if (RunCommand({SshKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", key}, &out) != 0)
            return Fail("ssh-keygen: " + out);
    const std::string home = Dir + "/home";
    fs::create_directories(home + "/.ssh");
    fs::copy_file(ClientKey + ".pub", home + "/.ssh/authorized_keys");

    Port = FreePort();
    if (Port == 0) return Fail("no free loopback port");
    KnownHosts = Dir + "/known_hosts";
    std::ofstream(KnownHosts) << "[127.0.0.1]:" << Port << ' ' << ReadFile(hostKey + ".pub");

    if (!WriteConfig(vesk, recipe, maxStartups, perAddress)) return false;
    // Privilege separation needs this, which the service's start-up
    // normally makes.
    mkdir("/run/sshd", 0755);
    const std::string config = Dir + "/sshd_config";
    if (RunCommand({Sshd, "-t", "-f", config}, &out) != 0) return Fail("sshd -t rejects the configuration: " + out);

    Pid = fork();
    if (Pid < 0) return Fail("fork failed");
    if (Pid == 0) {
        const int log = open((Dir + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        setsid();
        execl(Sshd, Sshd, "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return WaitListening(10000);
}

bool TSshServer::MakeAccount() {
    User = "vsk" + std::to_string(getpid());
    // A leftover of an earlier run that died with the same process id.
    if (getpwnam(User.c_str()) != nullptr) RunCommand({"/usr/sbin/userdel", User});
    std::string out;
    if (RunCommand({"/usr/sbin/useradd", "--no-create-home", "--home-dir", Dir + "/home", "--shell", "/bin/sh",
                    "--comment", "vesk SSH test", User},
                   &out) != 0) {
        User.clear();
        return Fail("useradd: " + out, true);
    }
    // "!" (locked) keeps sshd without PAM from taking even a key; "*" is
    // no password at all, and no lock.
    if (RunCommand({"/usr/sbin/usermod", "--password", "*", User}, &out) != 0) return Fail("usermod: " + out);
    const passwd* pw = getpwnam(User.c_str());
    if (pw == nullptr) return Fail("the account " + User + " is not there after useradd");
    Uid = pw->pw_uid;
    TmpDir = Dir + "/tmp";
    fs::create_directories(TmpDir);
    if (chown(TmpDir.c_str(), pw->pw_uid, pw->pw_gid) != 0 || chmod(TmpDir.c_str(), 0700) != 0)
        return Fail("cannot hand " + TmpDir + " to the account");
    return true;
}

bool TSshServer::WriteConfig(const std::string& vesk, const std::string& recipe, int maxStartups, int perAddress) {
    const std::string program = Dir + "/bin/vesk";
    fs::create_directories(Dir + "/bin");
    std::error_code ec;
    fs::copy_file(vesk, program, fs::copy_options::overwrite_existing, ec);
    if (ec || chmod(program.c_str(), 0755) != 0) return Fail("cannot copy " + vesk + ": " + ec.message());

    std::string block = ReadFile(recipe);
    if (block.empty()) return Fail("the recipe " + recipe + " is empty or missing");
    if (!ReplaceOnce(block, "\nMatch User vesk\n", "\nMatch User " + User + "\n"))
        return Fail("the recipe has no single line 'Match User vesk'");
    if (!ReplaceOnce(block, " vesk --silent", " " + program + " --silent"))
        return Fail("the recipe has no single 'vesk --silent' in its ForceCommand");
    if (perAddress > 0 &&
        !ReplaceOnce(block, " --ssh-per-address 4", " --ssh-per-address " + std::to_string(perAddress)))
        return Fail("the recipe has no single '--ssh-per-address 4' in its ForceCommand");
#ifdef VESK_SANITIZED
    // The sanitizers reserve terabytes of address space for their shadow,
    // and the leak check at exit runs in a task of its own.
    ReplaceOnce(block, " --as=268435456", "");
    ReplaceOnce(block, " --nproc=1", "");
#endif

    std::ofstream config(Dir + "/sshd_config");
    config << "Port " << Port << "\n"
           << "ListenAddress 127.0.0.1\n"
           << "HostKey " << Dir << "/host_key\n"
           << "PidFile none\n"
           << "UsePAM no\n"
           << "AllowUsers " << User << "\n"
           << "AuthenticationMethods publickey\n"
           << "PasswordAuthentication no\n"
           << "KbdInteractiveAuthentication no\n"
           << "AuthorizedKeysFile .ssh/authorized_keys\n"
           << "PrintMotd no\n"
           << "PrintLastLog no\n"
           << "MaxStartups " << maxStartups
           << "\n"
           // All clients come from the loopback address: the recipe's
           // limits on connections being opened (taken out of the block
           // below, since sshd keeps the last value) would turn the test's
           // own readers away.
           << "PerSourceMaxStartups none\n"
           << "LogLevel INFO\n"
           << "SetEnv TMPDIR=" << TmpDir << "\n"
           << WithoutLines(block, {"MaxStartups ", "PerSourceMaxStartups ", "PerSourceNetBlockSize "});
    return static_cast<bool>(config.flush()) || Fail("cannot write the configuration");
}

bool TSshServer::WaitListening(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(Pid, &status, WNOHANG) == Pid) {
            Pid = -1;
            return Fail("sshd ended at start-up: " + ReadFile(Dir + "/sshd.log"));
        }
        if (Connects(Port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Fail("sshd does not listen on port " + std::to_string(Port));
}

void TSshServer::Stop() {
    if (Pid > 0) {
        kill(Pid, SIGTERM);
        int status = 0;
        while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {}
        Pid = -1;
    }
    if (!Dir.empty()) Log = ReadFile(Dir + "/sshd.log");
    if (!User.empty()) {
        // Sessions this server started and a failed test left running.
        for (const pid_t pid : AccountProcesses()) kill(pid, SIGKILL);
        WaitAccountIdle(2000);
        RunCommand({"/usr/sbin/userdel", User});
        User.clear();
    }
    if (!Dir.empty()) {
        std::error_code ec;
        fs::remove_all(Dir, ec);
        Dir.clear();
    }
}

std::vector<std::string> TSshServer::ClientArgs() const {
    return {"-tt",
            "-F",
            "/dev/null",
            "-e",
            "none",
            "-i",
            ClientKey,
            "-o",
            "IdentitiesOnly=yes",
            "-o",
            "UserKnownHostsFile=" + KnownHosts,
            "-o",
            "StrictHostKeyChecking=yes",
            "-o",
            "BatchMode=yes",
            "-o",
            "LogLevel=ERROR",
            "-p",
            std::to_string(Port),
            User + "@127.0.0.1"};
}

std::vector<pid_t> TSshServer::AccountProcesses() const {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        if (stat(entry.path().c_str(), &st) == 0 && st.st_uid == Uid && Uid != 0)
            pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

bool TSshServer::WaitAccountIdle(int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!AccountProcesses().empty()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> TSshServer::TmpLeftovers() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TmpDir, ec)) names.push_back(entry.path().filename().string());
    return names;
}

std::unique_ptr<TPtySession> StartReader(const TSshServer& server) {
    TPtyOptions o;
    o.Env = {"TERM=xterm"};
    auto s = std::make_unique<TPtySession>(o);
    if (!s->Start(Ssh, server.ClientArgs())) return nullptr;
    return s;
}

void PumpAll(const std::vector<TPtySession*>& sessions, int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<TPtySession*> polled;
    for (TPtySession* s : sessions) {
        if (s->Master < 0 || s->MasterGone) continue;
        fds.push_back(pollfd{s->Master, POLLIN, 0});
        polled.push_back(s);
    }
    if (fds.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents != 0) polled[i]->Pump(0);
}
