// The magazine shell's entry: its state for the whole run, the start-up and
// shutdown sequences, and the two texts printed outside the full-screen
// interface (the help text and the credits).
#pragma once

#include <string>

#include <cstdint>

#include "text/text_value.h"

// The shell's state (Screen and TermKeys live in the console layer).
extern TText ProgramDir;       // directory of the executable, ends in "/"
extern TText ArtSuffix;        // "" for ANSI art, "_asc" for plain ASCII
extern std::int32_t ArtSpeed;  // byte positions between pauses of the art display
extern bool Silent;            // "--silent": no player, no music call
extern bool MusicFailed;       // the player could not be loaded or started
extern bool MusicPlaying;      // a track is loaded and playing
extern TText PlayerFile;       // where the player library is written
extern TText MusicFile;        // where the last track was written
extern TText CurrentScreen;    // ANSI file of the menu now on screen
extern bool TrackMenuOpen;     // the track menu is open
extern bool NoSave;            // "--no-save": the text viewer writes no file

// Thrown to leave the program from wherever it waits (the exit hotkey, a
// terminal that has gone, the reader leaving from the small-window notice):
// it unwinds to the main routine, which runs the shutdown sequence.
struct TLeaveProgram {};

// Loads the built-in issue unless one is loaded (a fault in it ends the
// program with status 2 before the terminal is used), creates Screen and
// TermKeys, clears and resets the console, finds ProgramDir, sets the
// line-input defaults, installs the ways to leave and reads the switches
// (a help switch ends the program here).
void StartUp(int argc, char** argv);

// Gives the terminal back with the help text on the shell's screen and ends
// the program with exit status 0 (TProgramEnd).
[[noreturn]] void ShowHelpText();

// The lines left on the shell's screen after the program.
std::string CreditsText();

// The logo ("logo" + ArtSuffix) at ArtSpeed, on a cleared screen.
void ShowLogo();

// The terminal given back with goodbye (the credits, or nothing after a
// fatal error) below the shell's screen, the temporary files removed, then
// Screen and TermKeys destroyed.
void Shutdown(const std::string& goodbye);

// The program's main routine; returns the exit status.
int ProgramMain(int argc, char** argv);
