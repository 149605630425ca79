// A served reader's vesk process: the same executable on a pseudo-terminal of
// its own, with a clean environment, limits, and a private directory as its
// home and TMPDIR that goes when the process has gone.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A hung-up process gets this long to leave by itself before it is killed.
inline constexpr auto ProcessLinger = std::chrono::seconds(2);

class TSessionProcess {
public:
    pid_t Pid = -1;
    std::string Dir;

    TSessionProcess() = default;
    TSessionProcess(const TSessionProcess&) = delete;
    TSessionProcess& operator=(const TSessionProcess&) = delete;
    // Kills a process still running and removes the directory.
    ~TSessionProcess();

    // Makes a directory base + prefix + "XXXXXX" (mkdtemp), then starts
    // this very program, named name, with args on a new pseudo-terminal of the given size, in that
    // directory, with env plus HOME and TMPDIR pointing at it. Returns the
    // pty's master side (non-blocking, close-on-exec; the caller owns it),
    // or -1 when any step failed.
    int Start(const std::string& base, const std::string& prefix, const std::string& name,
              const std::vector<std::string>& args, std::vector<std::string> env, const winsize& size);

    // Sends sig to the process's group (it leads one as the pty's session).
    void Signal(int sig) const;

    // True once the process has ended; reaps it without waiting.
    bool Reaped();

    // SIGKILL to the group and the process, then waits for it.
    void KillNow();

    void RemoveDir();
};

// Where the private directories go: $TMPDIR or /tmp, ending in "/".
std::string SessionBase();

// Ends many processes at once (the room is stopping): each is hung up, all
// get linger together to leave, the rest are killed; every directory goes.
void EndSessionProcesses(const std::vector<TSessionProcess*>& processes);
