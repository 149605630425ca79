// The way out after an error the program cannot go on from.
#pragma once

#include "text/text_value.h"

// What FatalError throws: it unwinds from wherever the error arose (a read,
// a wait, a hotkey callback) to the main routine, which gives the terminal
// back, removes its temporary files and then reports it with ReportFatal.
struct TFatalExit {
    TText Message;
};

// Ends the program by unwinding to the main routine with the message.
[[noreturn]] void FatalError(const TText& message);

// Puts the terminal's recorded settings back and prints the message on a
// line of its own on standard error; returns the program's exit status, 1.
int ReportFatal(const TFatalExit& fatal);
