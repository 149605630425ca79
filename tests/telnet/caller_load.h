// Many telnet callers at once on one thread, for the load test and the
// benchmark: each negotiates as a BBS client does (terminal type ANSI),
// waits for the main menu, then presses a key at a steady pace; the time
// from a key to the first output after it is what the figures report.
#pragma once

#include <memory>
#include <vector>

#include "tests/support/load_figures.h"
#include "tests/telnet/telnet_caller.h"

struct TCallerLoad {
    int Connected = 0;
    int AtMenu = 0;
    int Answered = 0;      // callers who got an answer to every key they pressed
    double MenuMs = 0;     // until the last caller had the main menu
    std::vector<double> AnswerMs;
};

// Connects count callers to port at once, waits up to menuTimeoutMs for all
// to reach the menu, then has each press Down and Up by turns, one key every
// keyEveryMs, for keysMs.
// The callers stay connected in callers.
TCallerLoad RunCallers(int port, int count, int keyEveryMs, int keysMs, int menuTimeoutMs,
                       std::vector<std::unique_ptr<TTelnetCaller>>& callers);

