#include "tests/telnet/caller_load.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct TCallerState {
    bool AtMenu = false;
    bool Waiting = false;  // a key is out and no output has come since
    int Keys = 0;
    int Answers = 0;
    Clock::time_point KeySent;
    Clock::time_point NextKey;
};

// One round: a poll over every open caller, then each ready one reads.
// Returns the callers that read output in this round.
std::vector<std::size_t> PumpAll(std::vector<std::unique_ptr<TTelnetCaller>>& callers, int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < callers.size(); ++i) {
        if (callers[i]->Closed || callers[i]->Fd < 0) continue;
        fds.push_back({callers[i]->Fd, POLLIN, 0});
        which.push_back(i);
    }
    std::vector<std::size_t> ready;
    if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0) return ready;
    for (std::size_t k = 0; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        callers[which[k]]->Pump(0);
        ready.push_back(which[k]);
    }
    return ready;
}

}  // namespace

TCallerLoad RunCallers(int port, int count, int keyEveryMs, int keysMs, int menuTimeoutMs,
                       std::vector<std::unique_ptr<TTelnetCaller>>& callers) {
    TCallerLoad result;
    const auto start = Clock::now();
    TCallerScript script;
    script.TermType = "ANSI";
    script.Utf8 = false;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<TTelnetCaller>(script);
        if (c->Connect(port)) ++result.Connected;
        callers.push_back(std::move(c));
    }
    std::vector<TCallerState> state(callers.size());
    while (result.AtMenu < count && MsSince(start) < menuTimeoutMs) {
        for (const std::size_t i : PumpAll(callers, 50)) {
            if (state[i].AtMenu || !callers[i]->AtMainMenu()) continue;
            state[i].AtMenu = true;
            ++result.AtMenu;
        }
        if (std::all_of(callers.begin(), callers.end(), [](const auto& c) { return c->Closed; })) break;
    }
    result.MenuMs = MsSince(start);
    // Keys start spread over one period, so that they do not all come at once.
    const auto keysStart = Clock::now();
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i].NextKey = keysStart + std::chrono::milliseconds(keyEveryMs * static_cast<int>(i) / count);
    while (MsSince(keysStart) < keysMs) {
        const auto now = Clock::now();
        for (std::size_t i = 0; i < callers.size(); ++i) {
            TCallerState& s = state[i];
            if (!s.AtMenu || s.Waiting || now < s.NextKey || callers[i]->Closed) continue;
            // Down and Up by turns, so that every key moves the highlight.
            callers[i]->Send(s.Keys % 2 == 0 ? "\x1b[B" : "\x1b[A");
            s.KeySent = Clock::now();
            s.NextKey += std::chrono::milliseconds(keyEveryMs);
            s.Waiting = true;
            ++s.Keys;
        }
        for (const std::size_t i : PumpAll(callers, 1)) {
            TCallerState& s = state[i];
            if (!s.Waiting) continue;
            result.AnswerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s.KeySent).count());
            s.Waiting = false;
            ++s.Answers;
        }
    }
    for (const TCallerState& s : state) result.Answered += s.AtMenu && s.Keys > 0 && s.Answers >= s.Keys - 1;
    return result;
}
