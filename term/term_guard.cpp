#include "term/term_guard.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "term/console.h"

namespace {

// SIGPIPE too: output to a reader that has gone away must not skip the clean-up.
constexpr int GuardedSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGPIPE};

// Written once at start-up, read from signal handlers.
termios StartTerm{};
volatile sig_atomic_t HaveStartTerm = 0;

TExitCleanup Cleanups[TermGuardMaxCleanups] = {};
volatile sig_atomic_t CleanupCount = 0;

void RestoreTerminal() {
    if (HaveStartTerm) tcsetattr(STDOUT_FILENO, TCSANOW, &StartTerm);
}

// Each clean-up is taken off the list before it runs, so a signal that
// arrives during the exit-time run carries on with the rest and none runs
// twice.
void RunCleanups() {
    while (CleanupCount > 0) {
        CleanupCount = CleanupCount - 1;
        Cleanups[CleanupCount]();
    }
}

void AtExit() {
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

void InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (const int sig : GuardedSignals) sigaddset(&sa.sa_mask, sig);
    for (const int sig : GuardedSignals) sigaction(sig, &sa, nullptr);
}

// Size as the terminal reports it, each count cut to 8 bits; 80 x 25 when
// the request fails or reports a zero.
void MeasureTerminal() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
    TermCols = static_cast<std::uint8_t>(ws.ws_col);
    TermRows = static_cast<std::uint8_t>(ws.ws_row);
}

void EnterRawMode() {
    if (tcgetattr(STDOUT_FILENO, &StartTerm) != 0) return;
    HaveStartTerm = 1;
    termios raw = StartTerm;
    cfmakeraw(&raw);
    tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
}

const bool GuardArmed = (TermGuardStart(), true);

}  // namespace

void TermGuardStart() {
    static bool started = false;
    if (started) return;
    started = true;
    TermCols = 80;
    TermRows = 25;
    if (isatty(STDOUT_FILENO)) {
        MeasureTerminal();
        EnterRawMode();
    }
    std::atexit(AtExit);
    InstallSignalHandlers();
}

void TermGuardAddCleanup(TExitCleanup fn) {
    if (fn == nullptr || CleanupCount >= TermGuardMaxCleanups) return;
    Cleanups[CleanupCount] = fn;
    CleanupCount = CleanupCount + 1;
}

void TermGuardRestore() {
    RestoreTerminal();
}
