// A reading room from outside, for the rooms' tests and benchmarks: the
// built program run as a room on a free loopback port with a private TMPDIR.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TRoomProcess {
public:
    std::string TmpDir;  // the room's TMPDIR, where sessions keep their directories
    int Port = 0;
    pid_t Pid = -1;
    std::string Error;
    // The room's standard error goes to LogFile (beside TmpDir) when set
    // before Start.
    bool KeepLog = false;
    std::string LogFile;
    // The room runs in WorkDir when it is set before Start (relative paths
    // in its switches are read from there).
    std::string WorkDir;

    TRoomProcess() = default;
    ~TRoomProcess();
    TRoomProcess(const TRoomProcess&) = delete;
    TRoomProcess& operator=(const TRoomProcess&) = delete;

    // Starts vesk with the room's switches (such as "--web", "127.0.0.1:0")
    // and the extra ones, in TmpDir when it is set, else in a new one; false (and Error) when it does not say where it
    // listens within five seconds.
    bool Start(const std::string& vesk, const std::vector<std::string>& room,
               const std::vector<std::string>& switches = {});
    // SIGTERM, then the exit status (-1 when it had to be killed).
    int Stop();
    bool Running() const;
    // Entries left in TmpDir.
    std::vector<std::string> Leftovers() const;
    // Waits until TmpDir is empty; false after timeoutMs.
    bool WaitNoLeftovers(int timeoutMs) const;
    // The room's resident memory in KiB.
    long RssKib() const;
    // The vesk processes of the sessions (children of the room).
    std::vector<pid_t> Sessions() const;
    // What the room wrote to LogFile so far.
    std::string LogText() const;
};
