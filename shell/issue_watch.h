// The preview's watch on its issue folder ("--issue DIR --watch"): a change
// to a file of the folder reads and checks it again. A sound folder is
// taken in and the page on show drawn again where the reader was (TReopen);
// a faulty one leaves the last sound issue on show, with its first fault as
// a notice on the bottom row.
#pragma once

#include <string>

#include "shell/issue.h"

// Starts watching dir, read again through source; false (with nothing
// watched) when inotify refuses.
bool WatchIssueFolder(TIssueSource& source, const std::string& dir);
