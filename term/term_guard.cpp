#include "term/term_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "term/event_pipe.h"

// The guard's state is the one state of the terminal kept outside its
// object: the signal handlers below, the exit hook and the clean-ups must
// reach it from any point of the process, with no object to be handed, so
// it lives here as plain data a handler may read.
namespace {

// Every catchable signal whose default action ends the process. SIGPIPE:
// output to a reader that has gone away must not skip the clean-up; SIGXCPU,
// SIGXFSZ and SIGALRM are what servers send for their limits.
constexpr int GuardedSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,
                                  SIGABRT, SIGPIPE, SIGXCPU, SIGXFSZ, SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGUSR1, SIGUSR2, SIGSYS,  SIGTRAP, SIGPWR,  SIGSTKFLT};

constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Written once at start-up, read from signal handlers.
termios StartTerm{};
termios RawTerm{};
volatile sig_atomic_t HaveStartTerm = 0;

// What a restore sends while nothing is armed: at first the colours back to
// the terminal's own and the cursor shown.
char PlainText[TermGuardMaxGiveBack] = "\x1b[0m\x1b[?25h";
volatile sig_atomic_t PlainLen = 10;

// Counted by the SIGCONT handler.
volatile sig_atomic_t Continues = 0;

// Added from the main thread, run (last first) by the handlers of the
// signals that end the process.
TExitCleanup Cleanups[TermGuardMaxCleanups] = {};
volatile sig_atomic_t CleanupCount = 0;

// A descriptor of the terminal of its own, opened non-blocking, so that the
// give-back text never waits on a reader who does not read: a signal must
// end the process whatever the output's state. Its own open file
// description leaves standard output's flags, which the shell shares, alone.
int GiveBackFd = -1;

// Longest wait for room in the output when no non-blocking descriptor
// could be opened.
constexpr int GiveBackWaitMs = 100;

void Send(const char* text, std::size_t len) {
    ssize_t n;
    if (GiveBackFd >= 0) {
        n = write(GiveBackFd, text, len);
    } else {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&out, 1, GiveBackWaitMs) != 1 || (out.revents & POLLOUT) == 0) return;
        n = write(STDOUT_FILENO, text, len);
    }
    static_cast<void>(n);
}

// The armed give-back text; its length is 0 while disarmed. Set from the
// main thread only, read from the handlers.
char ArmedText[TermGuardMaxGiveBack];
volatile sig_atomic_t ArmedLen = 0;
volatile sig_atomic_t ArmedAltScreen = 0;

// The armed text goes once: after it the terminal is the shell's until the
// screen takes it again.
void RestoreTerminal() {
    if (!HaveStartTerm) return;
    if (ArmedLen > 0) {
        Send(ArmedText, static_cast<std::size_t>(ArmedLen));
        ArmedLen = 0;
    } else {
        Send(PlainText, static_cast<std::size_t>(PlainLen));
    }
    tcsetattr(STDOUT_FILENO, TCSANOW, &StartTerm);
}

// A closed 0, 1 or 2 is taken by the next file the process opens (the event
// pipe, a temporary file), which would then be read as keys or overwritten
// with the picture. Each is opened on /dev/null instead, so that the usual
// rules hold: input at its end leaves through the normal shutdown.
void OpenMissingStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// Only the foreground process group may change the terminal; a process
// stopped or continued in the background leaves it to the shell.
bool InForeground() { return tcgetpgrp(STDOUT_FILENO) == getpgrp(); }

// Each clean-up is taken off the list before it runs, so a signal that
// arrives during the exit-time run carries on with the rest and none runs
// twice.
void RunCleanups() {
    while (CleanupCount > 0) {
        CleanupCount = CleanupCount - 1;
        Cleanups[CleanupCount]();
    }
}

// The guarded signals wait while the exit-time clean-up runs: a hangup that
// lands in the middle of it would otherwise end the process by its default
// action with the clean-up half done.
void AtExit() {
    sigset_t block;
    sigemptyset(&block);
    for (const int sig : GuardedSignals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, nullptr);
    RestoreTerminal();
    RunCleanups();
}

// Async-signal-safe calls only. The signal stays blocked while the handler
// runs, so the raise takes effect, with the default action, on return.
void OnFatalSignal(int sig) {
    RestoreTerminal();
    RunCleanups();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

// The terminal as the shell wants it, the cursor on the bottom row so the
// shell's lines come below the picture; then the stop itself. The process
// goes on here once continued.
void OnStopSignal(int) {
    const int saved = errno;
    if (HaveStartTerm && InForeground()) {
        const bool altScreen = ArmedLen > 0 && ArmedAltScreen;
        RestoreTerminal();
        constexpr char bottom[] = "\x1b[999;1H\r\n";
        if (!altScreen) Send(bottom, sizeof bottom - 1);
    }
    raise(SIGSTOP);
    errno = saved;
}

void OnContinue(int) {
    const int saved = errno;
    Continues = Continues + 1;
    if (HaveStartTerm && InForeground()) tcsetattr(STDOUT_FILENO, TCSANOW, &RawTerm);
    NoteTermEvent();
    errno = saved;
}

void OnResize(int) { NoteTermEvent(); }

void Install(int sig, void (*handler)(int), const sigset_t& mask, int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_mask = mask;
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// The fatal handlers run on a stack of their own: one for a stack that
// overflowed cannot run on it.
alignas(16) char HandlerStack[64 * 1024];

void InstallSignalHandlers() {
    const stack_t own{HandlerStack, 0, sizeof HandlerStack};
    const int onStack = sigaltstack(&own, nullptr) == 0 ? SA_ONSTACK : 0;
    sigset_t fatalMask;
    sigemptyset(&fatalMask);
    for (const int sig : GuardedSignals) sigaddset(&fatalMask, sig);
    for (const int sig : GuardedSignals) Install(sig, OnFatalSignal, fatalMask, onStack);
    // Interrupted reads and writes carry on; the waits watch the event pipe.
    sigset_t none;
    sigemptyset(&none);
    for (const int sig : StopSignals) Install(sig, OnStopSignal, none, SA_RESTART);
    Install(SIGCONT, OnContinue, none, SA_RESTART);
    Install(SIGWINCH, OnResize, none, SA_RESTART);
}

void EnterRawMode() {
    if (tcgetattr(STDOUT_FILENO, &StartTerm) != 0) return;
    RawTerm = StartTerm;
    cfmakeraw(&RawTerm);
    RawTerm.c_cc[VMIN] = 1;
    RawTerm.c_cc[VTIME] = 0;
    if (GiveBackFd < 0) GiveBackFd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    HaveStartTerm = 1;
    tcsetattr(STDOUT_FILENO, TCSANOW, &RawTerm);
}

// Signal handlers are the process's own: they are installed once, however
// many terminals the process makes.
bool Started = false;

}  // namespace

void TermGuardStart() {
    if (Started) return;
    Started = true;
    OpenMissingStandardDescriptors();
    // Handlers first: a signal between raw mode and them would leave the
    // terminal raw.
    TermEventsOpen();
    std::atexit(AtExit);
    InstallSignalHandlers();
    if (isatty(STDOUT_FILENO)) EnterRawMode();
}

void TermGuardAddCleanup(TExitCleanup fn) {
    if (fn == nullptr || CleanupCount >= TermGuardMaxCleanups) return;
    Cleanups[CleanupCount] = fn;
    CleanupCount = CleanupCount + 1;
}

void TermGuardRestore() { RestoreTerminal(); }

void TermGuardRawAgain() {
    if (HaveStartTerm) tcsetattr(STDOUT_FILENO, TCSANOW, &RawTerm);
}

void TermGuardSetRaw(bool on) {
    if (!on) {
        if (HaveStartTerm) tcsetattr(STDOUT_FILENO, TCSANOW, &StartTerm);
        return;
    }
    // Unstarted (a test program), each output records the terminal it finds.
    if (!Started && isatty(STDOUT_FILENO))
        EnterRawMode();
    else
        TermGuardRawAgain();
}

void TermGuardArm(const std::string& giveBack, bool altScreen) {
    ArmedLen = 0;
    const std::size_t n = std::min(giveBack.size(), static_cast<std::size_t>(TermGuardMaxGiveBack));
    std::memcpy(ArmedText, giveBack.data(), n);
    ArmedAltScreen = altScreen ? 1 : 0;
    ArmedLen = static_cast<sig_atomic_t>(n);
}

void TermGuardDisarm(const std::string& plain) {
    ArmedLen = 0;
    PlainLen = 0;
    const std::size_t n = std::min(plain.size(), static_cast<std::size_t>(TermGuardMaxGiveBack));
    std::memcpy(PlainText, plain.data(), n);
    PlainLen = static_cast<sig_atomic_t>(n);
}

bool TermGuardArmed() { return ArmedLen > 0; }

int TermGuardContinues() { return Continues; }

TStopSignalsHeld::TStopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int sig : StopSignals) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &Before);
}

TStopSignalsHeld::~TStopSignalsHeld() { sigprocmask(SIG_SETMASK, &Before, nullptr); }
