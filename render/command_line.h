// The program's command line as the main routine received it, for the parts
// that read an argument after start-up (the art display's "/" key).
#pragma once

#include "text/text_value.h"

// Called once by the main routine before anything reads an argument.
void SetCommandLine(int argc, char** argv);
// Argument n (0 is the program itself); empty when there is no such argument.
TText CommandLineArg(int n);
