#include "term/term_events.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include "term/clock.h"
#include "term/event_pipe.h"
#include "term/screen_output.h"
#include "term/term_guard.h"

namespace {

// Only the terminal's foreground process group may draw on it or read it.
// Without a controlling terminal (tests on pipes) the program counts as in
// the foreground.
bool InForeground() {
    const pid_t group = tcgetpgrp(STDOUT_FILENO);
    return group < 0 || group == getpgrp();
}

constexpr int EscapeAloneMs = 10;
// How often a program in the background looks whether it has been brought forward.
constexpr int BackgroundLookMs = 100;

// One select on the input (when watchInput) and the event pipe. The
// result: -1 failed (not by a signal), 0 timed out, 1 input, 2 event.
}  // namespace

int TTermWaits::SelectOnce(bool watchInput, timeval* limit, int inputFd) {
    fd_set fds;
    FD_ZERO(&fds);
    int top = -1;
    if (watchInput) {
        FD_SET(inputFd, &fds);
        top = inputFd;
    }
    const int events = EventPipeReadFd();
    if (events >= 0) {
        FD_SET(events, &fds);
        top = std::max(top, events);
    }
    if (WatchedFd >= 0) {
        FD_SET(WatchedFd, &fds);
        top = std::max(top, WatchedFd);
    }
    const int n = select(top + 1, &fds, nullptr, nullptr, limit);
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (events >= 0 && FD_ISSET(events, &fds)) {
        DrainEvents();
        EventDue = true;
        return 2;
    }
    if (WatchedFd >= 0 && FD_ISSET(WatchedFd, &fds)) {
        WatchDue = true;
        if (n == 1) return 2;
    }
    return n > 0 ? 1 : 0;
}

// The watched descriptor's turn, between two selects.
void TTermWaits::RunWatchHandler() {
    if (!WatchDue) return;
    WatchDue = false;
    if (WatchHandler) WatchHandler();
}

bool TTermWaits::InForegroundNow() {
    const int continues = TermGuardContinues();
    if (ForegroundSince == continues) return true;
    if (!InForeground()) return false;
    ForegroundSince = continues;
    return true;
}

// In the background nothing is written or read: the wait lasts until the
// shell brings the program forward. It sends a SIGCONT only to a stopped
// job, so the terminal's foreground group is looked at now and then; once
// forward, the terminal is taken again and the picture repainted.
void TTermWaits::HoldWhileInBackground() {
    if (InForegroundNow()) return;
    while (!InForeground()) {
        timeval look{0, BackgroundLookMs * 1000};
        if (SelectOnce(false, &look, STDIN_FILENO) < 0) return;
    }
    TermGuardRawAgain();
    EventDue = true;
}

// The notice, centred in the window, each line cut to its width; it goes
// through the screen's flush like the canvas, which it replaces while shown.
void TTermWaits::DrawNotice(int cols, int rows) {
    Screen->Notice = {
        "vesk needs a window of 80 x 25",
        "this one is " + std::to_string(cols) + " x " + std::to_string(rows),
        "",
        "make the window larger",
        "",
        "Enter: go on anyway    Esc: leave",
    };
    Screen->FlushOutput();
}

// The reader's answer to the notice: Enter (true), Escape alone (false), or
// nothing yet (keys that are neither are dropped). A gone terminal counts as
// going on, so the next read finds out.
bool TTermWaits::ReadNoticeKey(bool& answer) {
    unsigned char buf[64];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        answer = true;
        return n == 0 || errno != EINTR;
    }
    for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == 13 || buf[i] == 10) {
            answer = true;
            return true;
        }
    if (n == 1 && buf[0] == 27) {
        timeval gap{0, EscapeAloneMs * 1000};
        if (SelectOnce(true, &gap, STDIN_FILENO) == 1) {
            if (read(STDIN_FILENO, buf, sizeof buf) < 0) {}  // the rest of a key's sequence, dropped
            return false;
        }
        answer = false;
        return true;
    }
    return false;
}

// Shows the notice until the window is large enough (true), or the reader
// answers.
bool TTermWaits::ShowNotice() {
    for (;;) {
        Screen->MeasureView();
        if (!Screen->ViewTooSmall()) return true;
        DrawNotice(Screen->ViewCols, Screen->ViewRows);
        bool answer = true;
        const int r = SelectOnce(true, nullptr, STDIN_FILENO);
        if (r == 1 && ReadNoticeKey(answer)) return answer;
        if (r < 0) return true;
    }
}

// The notice until answered, then the canvas again.
bool TTermWaits::RunNotice() {
    const bool answer = ShowNotice();
    Screen->Notice.clear();
    return answer;
}

// A resize or a resume: measure, ask about a small window, repaint.
void TTermWaits::HandleTermEvent() {
    EventDue = false;
    if (Screen == nullptr) return;
    // A stop gave the terminal back (the guard's text went out): take it
    // again. A resize only leaves the picture in doubt.
    const bool resumed = Screen->Taken && !TermGuardArmed();
    if (resumed)
        Screen->Retake();
    else
        Screen->Refresh();
    const bool stay = RunNotice();
    if (!stay && LeaveHandler != nullptr) LeaveHandler();
}

void TTermWaits::FlushBeforeWait() {
    if (Screen != nullptr) Screen->FlushOutput();
}

// A manual clock never sleeps: a wait that finds nothing moves it on by
// the time asked for.
bool TTermWaits::WaitOnManualClock(bool watchInput, int timeoutMs, int inputFd) {
    for (;;) {
        HoldWhileInBackground();
        if (EventDue) HandleTermEvent();
        RunWatchHandler();
        if (timeoutMs != 0) FlushBeforeWait();
        timeval zero{};
        switch (SelectOnce(watchInput, &zero, inputFd)) {
        case -1:
        case 1: return true;
        case 2: continue;
        default: Clock.Passed(timeoutMs); return false;
        }
    }
}

void TTermWaits::WatchDescriptor(int fd, std::function<void()> onReady) {
    WatchedFd = fd;
    WatchHandler = std::move(onReady);
    WatchDue = false;
}

bool TTermWaits::WaitReady(bool watchInput, int timeoutMs, int inputFd) {
    if (Clock.Manual && timeoutMs >= 0) return WaitOnManualClock(watchInput, timeoutMs, inputFd);
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::microseconds(Clock.RealMicroseconds(std::max(timeoutMs, 0)));
    for (;;) {
        HoldWhileInBackground();
        if (EventDue) HandleTermEvent();
        RunWatchHandler();
        // A poll that does not wait leaves the output to build up.
        if (timeoutMs != 0) FlushBeforeWait();
        timeval tv{};
        timeval* limit = nullptr;
        if (timeoutMs >= 0) {
            const auto left = std::max(deadline - Steady::now(), Steady::duration::zero());
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            tv.tv_sec = us / 1000000;
            tv.tv_usec = us % 1000000;
            limit = &tv;
        }
        switch (SelectOnce(watchInput, limit, inputFd)) {
        case -1: return true;
        case 1: return true;
        case 2: continue;
        default: break;
        }
        // Timed out, or a signal ended the wait early: go on with the time left.
        if (timeoutMs >= 0 && Steady::now() >= deadline) return false;
    }
}

bool TTermWaits::CheckTerminalKind() {
    if (Screen == nullptr || !Screen->Caps.CannotPlaceCursor) return true;
    const char* term = std::getenv("TERM");
    Screen->WritePlain(std::string("vesk needs a terminal that can place its cursor\n") + "this one (TERM=" +
                       (term != nullptr ? term : "") + ") cannot\n\nEnter: go on anyway    Esc: leave\n");
    bool answer = true;
    for (;;) {
        const int r = SelectOnce(true, nullptr, STDIN_FILENO);
        if (r < 0 || (r == 1 && ReadNoticeKey(answer))) break;
    }
    if (answer) Screen->TakeAsAnsi();
    return answer;
}

bool TTermWaits::CheckWindowSize() {
    if (Screen == nullptr) return true;
    Screen->MeasureView();
    if (!Screen->ViewTooSmall()) return true;
    return RunNotice();
}
