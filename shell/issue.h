// Where the issue the program shows comes from: its manifest and the store
// of its screens, texts and tracks, either built into the program or read
// from a folder at start-up ("--issue DIR"), and a folder read again while
// the preview watches it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/issue_folder.h"
#include "engine/issue_manifest.h"
#include "engine/resource_store.h"

// Thrown to end the program with an exit status from wherever it is: it
// unwinds to the program's main routine, which returns the status.
struct TProgramEnd {
    int Status;
};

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

class TIssueSource {
public:
    // The store the issue's resources come from.
    const TResourceStore& Store() const { return *StoreOf; }

    // Loads the manifest built into the program into issue; the faults when
    // it is unsound.
    std::vector<TIssueFault> LoadBuiltin(TIssue& issue);

    // Loads the folder dir into issue, its manifest and every file; the
    // faults the checker finds in it when there are any (nothing is loaded then).
    std::vector<TIssueFault> LoadFolder(const std::string& dir, TIssue& issue);

    // Loads the built-in issue unless one is loaded; a fault in it ends the
    // program (StopOnIssueFaults).
    void Need(TIssue& issue);

    // Reads and checks the folder dir again, keeping it aside for
    // TakeStaged; the faults when it has some (nothing is kept then). The
    // issue on show stays as it is until it is taken.
    std::vector<TIssueFault> Stage(const std::string& dir);

    // The issue kept by Stage becomes issue, the one on show.
    void TakeStaged(TIssue& issue);

    // A loaded issue becomes issue, the one on show; its owner (a shelf of
    // issues) keeps it alive while it is.
    void Show(const TLoadedIssue& loaded, TIssue& issue);

private:
    // The folder read by "--issue", kept for the whole run: its store points into it.
    std::unique_ptr<TIssueFolder> Folder;
    const TResourceStore* StoreOf = &BuiltinResources;
    bool IsLoaded = false;
    TIssue StagedIssue;
    std::unique_ptr<TIssueFolder> StagedFolder;
};

// Prints the faults on standard error, one a line with its path under dir
// ("" for the built-in issue), with the terminal as it was found.
void PrintIssueFaults(const std::string& dir, const std::vector<TIssueFault>& faults);

// Prints the faults on standard error, one a line with its path under dir
// ("" for the built-in issue), and ends the program with exit status 2
// (TProgramEnd), with the terminal as it was found.
[[noreturn]] void StopOnIssueFaults(const std::string& dir, const std::vector<TIssueFault>& faults);
