// The shell's state for the whole run, set by start-up and the switches and
// read throughout the magazine (Screen and TermKeys live in the console
// layer).
#pragma once

#include <cstdint>

#include "text/text_value.h"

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
// "--music-cues": the reader's own machine plays the music. Instead of
// loading the player, every start and stop of a track goes out as a music
// cue (shell/music_cue.h) in the terminal stream; the music state and its
// keys work as with a player.
extern bool MusicCues;

// Thrown to leave the program from wherever it waits (the exit hotkey, a
// terminal that has gone, the reader leaving from the small-window notice):
// it unwinds to the main routine, which runs the shutdown sequence.
struct TLeaveProgram {};

// Thrown by the exit hotkey: leaves the issue on show. A program of one
// issue ends with it (it is a TLeaveProgram); from a shelf of issues the
// reader goes back to the shelf.
struct TLeaveIssue : TLeaveProgram {};

