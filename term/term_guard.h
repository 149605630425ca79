// Terminal guard: at process start (before main) it measures the terminal,
// records its settings and switches it to raw mode; the recorded settings are
// put back on every way out: normal exit, early exit, and the fatal signals
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT), after
// which the signal takes its default effect.
#pragma once

// Extra clean-up run at exit and from the signal handlers (so it must be
// async-signal-safe), for instance removing the private temporary directory.
using TExitCleanup = void (*)();
void TermGuardAddCleanup(TExitCleanup fn);

// Puts the recorded terminal settings back now.
void TermGuardRestore();
