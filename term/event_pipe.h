// The self-pipe of terminal events: a resize (SIGWINCH) or a resume after a
// stop (SIGCONT) is noted on it by its signal handler, and every wait
// watches it beside standard input (term/term_events.h).
#pragma once

// Makes the self-pipe; the terminal guard calls it before it installs the
// signal handlers. Later calls do nothing.
void TermEventsOpen();

// From a signal handler: note that the terminal changed.
void NoteTermEvent();

// The pipe's read end, -1 when there is none.
int EventPipeReadFd();

// Takes every noted event off the pipe.
void DrainEvents();
