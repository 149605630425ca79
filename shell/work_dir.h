// The program's private working directory: every temporary file made from a
// resource is written here rather than next to the executable or in the
// current directory, where others could plant a file or link for the
// program to overwrite, show or load.
#pragma once

#include "text/sealed_copies.h"
#include "text/text_value.h"

// Makes a fresh directory (mkdtemp, mode 0700) under $TMPDIR, or /tmp when
// that is unset or too long for the program's 255-character paths, and
// arranges that it is removed with whatever is left in it on every way out:
// normal end, exit, fatal error and the terminal guard's signals. The
// directory holds a file "lock", holding WorkDirLockText, that the process
// keeps locked (flock) for its whole life; before making its own, the call
// removes the directories of this user's earlier runs whose lock is free,
// since only a run killed outright (kill -9) leaves one behind. A directory
// without that lock is never touched: it may be anyone's. Failing to make
// it is fatal. A second call does nothing.
void CreateWorkDir();

// What the lock file says: the mark by which a later start knows the
// directory for one of the program's own.
inline constexpr char WorkDirLockText[] = "vesk working directory; removed once this file is no longer locked\n";

// The directory temporary files go to, ending in "/"; empty before
// CreateWorkDir.
TText TempDir();

// Deletes a file, as a rule one made in the directory, and its sealed copy;
// a failure is ignored, since whatever is left there goes with the
// directory at exit.
void DeleteWorkFile(TSealedCopies& copies, const TText& path);

// Removes every file in the directory and the directory itself, using only
// async-signal-safe calls; harmless when it is already gone.
void RemoveWorkDir();
