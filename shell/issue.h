// The issue the program shows: its manifest and the store of its screens,
// texts and tracks, either built into the program or read from a folder at
// start-up ("--issue DIR").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/issue_folder.h"
#include "engine/issue_manifest.h"
#include "engine/resource_store.h"

// Set once at start-up, before the terminal is used, and then only read.
extern TIssue Issue;

// The store the issue's resources come from.
const TResourceStore& IssueStore();

// Loads the built-in issue unless one is loaded; a fault in it ends the
// program (StopOnIssueFaults). For the parts that can run without StartUp.
void NeedIssue();

// Loads the manifest built into the program; faults when it is unsound.
std::vector<TIssueFault> LoadBuiltinIssue();

// Loads the folder dir as the issue, its manifest and every file; the
// faults the checker finds in it when there are any (nothing is loaded then).
std::vector<TIssueFault> LoadIssueFolder(const std::string& dir);

// An issue read and ready to show: its manifest (drafts left out) and its
// store, which points into Folder when the issue was read from disk.
struct TLoadedIssue {
    TIssue Manifest;
    std::unique_ptr<TIssueFolder> Folder;
    const TResourceStore* Store = nullptr;
};

// Reads the manifest of an issue built into the program; faults when it is unsound.
std::vector<TIssueFault> ReadBuiltinIssue(const TResourceStore& store, TLoadedIssue& into);

// Reads and checks the folder dir; the faults when it has some (into is
// left as it was then).
std::vector<TIssueFault> ReadIssueFolderChecked(const std::string& dir, TLoadedIssue& into);

// The issue becomes the one on show (Issue, IssueStore()); the caller keeps
// it alive while it is.
void ShowIssue(const TLoadedIssue& issue);

// Thrown to end the program with an exit status from wherever it is: it
// unwinds to the program's main routine, which returns the status.
struct TProgramEnd {
    int Status;
};

// Reads and checks the folder dir again, keeping it aside for
// TakeStagedIssue; the faults when it has some (nothing is kept then). The
// issue on show stays as it is until it is taken.
std::vector<TIssueFault> StageIssueFolder(const std::string& dir);

// The issue kept by StageIssueFolder becomes the one on show.
void TakeStagedIssue();

// Prints the faults on standard error, one a line with its path under dir
// ("" for the built-in issue), with the terminal as it was found.
void PrintIssueFaults(const std::string& dir, const std::vector<TIssueFault>& faults);

// Prints the faults on standard error, one a line with its path under dir
// ("" for the built-in issue), and ends the program with exit status 2
// (TProgramEnd), with the terminal as it was found.
[[noreturn]] void StopOnIssueFaults(const std::string& dir, const std::vector<TIssueFault>& faults);

// The resource name of a screen in the art variant now chosen: the name,
// with ArtSuffix when the issue offers the screen in plain ASCII.
TText ScreenName(const std::string& screen);
