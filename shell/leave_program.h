// What leaves the shell from wherever it waits.
#pragma once

// Thrown to leave the program from wherever it waits (the exit hotkey, a
// terminal that has gone, the reader leaving from the small-window notice):
// it unwinds to the main routine, which runs the shutdown sequence.
struct TLeaveProgram {};

// Thrown by the exit hotkey: leaves the issue on show. A program of one
// issue ends with it (it is a TLeaveProgram); from a shelf of issues the
// reader goes back to the shelf.
struct TLeaveIssue : TLeaveProgram {};
