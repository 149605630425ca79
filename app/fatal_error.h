// The way out after an error the program cannot go on from.
#pragma once

#include "text/text_value.h"

// Puts the terminal back, prints the message on a line of its own on
// standard error and ends the program with exit status 1; the exit path
// also removes the private working directory.
[[noreturn]] void FatalError(const TText& message);
