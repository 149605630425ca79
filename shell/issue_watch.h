// The preview's watch on its issue folder ("--issue DIR --watch"): a change
// to a file of the folder reads and checks it again. A sound folder is
// taken in and the page on show drawn again where the reader was (TReopen);
// a faulty one leaves the last sound issue on show, with its first fault as
// a notice on the bottom row.
#pragma once

#include <string>

#include "shell/issue.h"
#include "term/terminal.h"

// Starts watching dir from every wait of the terminal, read again through
// source; false (with nothing watched) when inotify refuses. A faulty
// folder's first fault shows on the terminal's bottom row.
bool WatchIssueFolder(TTerminal& t, TIssueSource& source, const std::string& dir);
