// The magazine's entry: the start-up and shutdown sequences, and the two texts printed outside the full-screen
// interface (the help text and the credits).
#pragma once

#include <string>

#include <cstdint>

#include "shell/leave_program.h"
#include "shell/magazine.h"
#include "text/text_value.h"

// Loads the built-in issue unless one is loaded (a fault in it ends the
// program with status 2 before the terminal is used), gives the terminal
// its Screen and Keyboard and hands it to the magazine, clears and resets
// the console, finds ProgramDir, sets the
// line-input defaults, installs the ways to leave and reads the switches
// into the magazine (a help switch ends the program here). With idleSeconds
// a reader who sends nothing that long is warned a minute before, then left.
void StartUp(TMagazine& m, TTerminal& terminal, int argc, char** argv, int idleSeconds = 0);

// Gives the terminal back with the help text on the shell's screen and ends
// the program with exit status 0 (TProgramEnd).
[[noreturn]] void ShowHelpText(const TMagazine& m);

// The lines left on the shell's screen after the program.
std::string CreditsText(const TMagazine& m);

// The logo ("logo" + ArtSuffix) at ArtSpeed, on a cleared screen.
void ShowLogo(const TMagazine& m);

// The terminal given back with goodbye (the credits, or nothing after a
// fatal error) below the shell's screen, the temporary files removed, then
// the terminal's Keyboard and Screen closed; the magazine has no terminal
// again.
void Shutdown(TMagazine& m, const std::string& goodbye);

// The program's main routine; returns the exit status.
int ProgramMain(int argc, char** argv);
