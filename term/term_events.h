// Terminal events and the program's one readiness wait. A resize (SIGWINCH)
// or a resume after a stop (SIGCONT) is noted by its signal handler on a
// self-pipe; every wait watches that pipe beside the key descriptor, so an
// event wakes it at once. The wait then puts the terminal view right (the
// notice for a window too small, or a repaint of the whole model) and goes
// on waiting for the time that is left: no key is taken or made up.
#pragma once

#include <functional>

#include "term/clock.h"

class TOutput;

// Called when the reader chooses to leave from the notice that the window is
// too small. The shell installs its shutdown here; without it, or when it
// returns, the notice stays until the window is larger or Enter is pressed.
using TLeaveHandler = void (*)();

// The waits of one terminal: the clock they measure on, the screen they
// flush and put right, and what they watch besides the keys.
class TTermWaits {
public:
    TClock Clock;
    // Flushed before every wait and repainted after a terminal event; a
    // terminal without a screen only waits.
    TOutput* Screen = nullptr;
    TLeaveHandler LeaveHandler = nullptr;

    // Writes what the screen has queued (the visible cursor placed first):
    // the one thing done before every wait and key read.
    void FlushBeforeWait();

    // Flushes the screen's output (unless timeoutMs is 0: a mere poll), then
    // waits until inputFd is readable (when watchInput) or timeoutMs have
    // passed (negative: no limit), handling terminal events meanwhile. True
    // when the input is readable, or when the wait itself failed, so that
    // the following read finds out why.
    bool WaitReady(bool watchInput, int timeoutMs, int inputFd = 0);

    // One more descriptor every wait watches beside the input (a preview's
    // watch on its issue folder): when it is readable, onReady runs from
    // inside the wait, which then goes on; onReady may leave by an
    // exception. A negative fd ends the watching.
    void WatchDescriptor(int fd, std::function<void()> onReady);

    // Shows the notice while the window is smaller than the canvas, until
    // the window is large enough or the reader presses Enter (true) or
    // Escape (false). Redraws nothing of the canvas; true at once when the
    // window is large enough.
    bool CheckWindowSize();

    // On a terminal that cannot place its cursor (TERM=dumb), a plain notice
    // that says so, until the reader presses Enter (true: the program goes
    // on with the ANSI set) or Escape (false). True at once on any other
    // terminal.
    bool CheckTerminalKind();

private:
    // An event taken off the pipe and not yet acted on: one that comes while
    // the program is in the background waits until it is brought forward.
    bool EventDue = false;
    // The folder watch (WatchDescriptor): its descriptor, its handler and
    // whether it has become readable.
    int WatchedFd = -1;
    std::function<void()> WatchHandler;
    bool WatchDue = false;
    // The guard's count of continues when the program was last seen in the
    // foreground (-1: not yet), so the process groups are asked only after a
    // stop and not before every wait.
    int ForegroundSince = -1;

    bool InForegroundNow();
    int SelectOnce(bool watchInput, struct timeval* limit, int inputFd);
    void RunWatchHandler();
    void HoldWhileInBackground();
    void DrawNotice(int cols, int rows);
    bool ReadNoticeKey(bool& answer);
    bool ShowNotice();
    bool RunNotice();
    void HandleTermEvent();
    bool WaitOnManualClock(bool watchInput, int timeoutMs, int inputFd);
};
