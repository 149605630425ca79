// Readers over SSH on this machine: a private sshd on a free loopback port
// with a generated host key, a throw-away account whose sessions run a copy
// of the built program through the shipped sshd_config recipe, and ssh
// clients on ptys of the harness. Used by the end-to-end test and the
// benchmark; needs root (the account, and sshd itself).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/load_figures.h"
#include "tests/harness/pty_session.h"

class TSshServer {
public:
    std::string Dir;   // everything of this server; removed by Stop
    std::string User;  // the account, made by Start and removed by Stop
    uid_t Uid = 0;
    std::string TmpDir;  // TMPDIR of the sessions
    std::string Log;     // sshd's own messages
    int Port = 0;
    pid_t Pid = -1;
    // Why Start failed. Skip is set when the machine lacks what the server
    // needs (root, OpenSSH); otherwise the failure is the recipe's or ours.
    std::string Error;
    bool Skip = false;

    TSshServer() = default;
    ~TSshServer();
    TSshServer(const TSshServer&) = delete;
    TSshServer& operator=(const TSshServer&) = delete;

    // vesk: the built program; recipe: the shipped sshd_config.d file, used
    // as it is except for the account's name and the program's path.
    // maxStartups: connections that may be authenticating at once;
    // perAddress, when not 0, the sessions one client address may hold in
    // place of the recipe's number.
    bool Start(const std::string& vesk, const std::string& recipe, int maxStartups = 100, int perAddress = 0);
    void Stop();

    // ssh's arguments for one reader: a forced terminal, this server's host
    // key as the only known one, no configuration files and no escape key.
    std::vector<std::string> ClientArgs() const;

    // Processes now running as the account (sessions, their shells, vesk).
    std::vector<pid_t> AccountProcesses() const;
    // Waits until the account runs nothing; false after timeoutMs.
    bool WaitAccountIdle(int timeoutMs) const;
    // Entries left in TmpDir.
    std::vector<std::string> TmpLeftovers() const;

private:
    std::string ClientKey;
    std::string KnownHosts;

    bool Fail(std::string why, bool skip = false);
    bool MakeAccount();
    bool WriteConfig(const std::string& vesk, const std::string& recipe, int maxStartups, int perAddress);
    bool WaitListening(int timeoutMs);
};

// Runs argv (an absolute path first) with no input; its standard output and
// error go to *output. The exit status, or -1 when it did not run or was
// killed.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// One reader: ssh on an 80 x 25 pty, fed as a code page 437 terminal.
std::unique_ptr<TPtySession> StartReader(const TSshServer& server);

// Waits up to timeoutMs for output on any of the sessions and feeds what
// came to their emulators.
void PumpAll(const std::vector<TPtySession*>& sessions, int timeoutMs);

