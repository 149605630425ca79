// Terminal guard: started first thing in the program's main routine, it
// opens any closed standard descriptor on /dev/null, installs its signal
// handlers, records the terminal's settings and switches it to raw mode; the recorded settings
// (with the colours reset and the cursor shown) are put back on every way
// out: normal exit, early exit, and every catchable signal that ends a
// process by default (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS,
// SIGFPE, SIGABRT, SIGPIPE, SIGXCPU, SIGXFSZ, SIGALRM, SIGVTALRM, SIGPROF,
// SIGUSR1, SIGUSR2, SIGSYS, SIGTRAP, SIGPWR, SIGSTKFLT), after which the
// signal takes its default effect. The give-back text is written without
// waiting, so that a signal ends the process even when nobody reads its
// output. A stop
// (SIGTSTP, SIGTTIN, SIGTTOU) gives the terminal back the same way before
// the process stops; SIGCONT takes it again, and SIGCONT and SIGWINCH are
// passed on as terminal events, on which the screen is repainted. The fatal
// handlers run on a stack of their own, so even a stack overflow gives the
// terminal back.
#pragma once

#include <signal.h>

#include <string>

// Arms the guard; a later call does nothing. Nothing arms it but this call,
// so a program that links the terminal code without starting the magazine
// leaves the terminal as it found it.
void TermGuardStart();

// Extra clean-up run at exit and from the signal handlers (so it must be
// async-signal-safe), for instance removing the private temporary directory.
// At most TermGuardMaxCleanups are kept; they run last-registered first.
using TExitCleanup = void (*)();
inline constexpr int TermGuardMaxCleanups = 8;
void TermGuardAddCleanup(TExitCleanup fn);

// How many times the process has been continued after a stop (SIGCONT)
// since the guard started: only a stopped job can be moved to the
// background, so a program seen in the foreground stays there until this
// count moves.
int TermGuardContinues();

// Puts the recorded terminal settings back now.
void TermGuardRestore();

// Raw mode again, for a program brought forward from the background while
// running: the shell sends no SIGCONT then.
void TermGuardRawAgain();

// The one owner of the terminal's settings: raw mode on (the settings before
// it recorded, where the guard has not done so yet) or the recorded settings
// back.
void TermGuardSetRaw(bool on);

// While the screen holds the terminal: what gives it back (colours, cursor,
// keypad mode, alternate screen), sent once by the next restore instead of
// the plain colour reset. altScreen: the program's picture goes with it, so
// a stop leaves the shell's cursor where it was rather than moving it below
// the picture. Longer texts than TermGuardMaxGiveBack are cut.
inline constexpr int TermGuardMaxGiveBack = 256;
void TermGuardArm(const std::string& giveBack, bool altScreen);
// The screen gave the terminal back itself: later restores send plain (at
// most TermGuardMaxGiveBack bytes) instead of the colour reset, or nothing
// for a terminal the screen never took.
void TermGuardDisarm(const std::string& plain);
// Whether a give-back text is armed (none went out since it was armed).
bool TermGuardArmed();

// Holds the stop signals (SIGTSTP, SIGTTIN, SIGTTOU) back for its lifetime,
// so that a stop never falls inside one write of the picture: the rest of
// that write would go out after the terminal was given back, onto the
// shell's screen.
class TStopSignalsHeld {
public:
    TStopSignalsHeld();
    ~TStopSignalsHeld();
    TStopSignalsHeld(const TStopSignalsHeld&) = delete;
    TStopSignalsHeld& operator=(const TStopSignalsHeld&) = delete;

private:
    sigset_t Before;
};
