/*
 * Reads an issue from the program's own resources or from a folder and makes it the one on show.
 * The two readers fill a TLoadedIssue only after their checks pass, and TIssueSource then copies
 * or moves it into the caller's TIssue and points StoreOf at the matching store. A folder goes
 * through Stage and then TakeStaged, so a faulty one leaves the issue on show untouched.
 */
#include "shell/issue.h"

#include <unistd.h>

#include "engine/issue_check.h"
#include "shell/player_library.h"
#include "term/term_guard.h"

std::vector<TIssueFault> ReadBuiltinIssue(const TResourceStore& store, TLoadedIssue& into) {
    const TResource* manifest = FindResource(store, "issue");
    if (manifest == nullptr) return {{ManifestFileName, 0, "is not built into the program"}};
    TManifestResult r = ParseManifest(std::string_view(manifest->Bytes, manifest->Size), ManifestFileName);
    if (!r.Faults.empty()) return r.Faults;
    into.Manifest = std::move(r.Issue);
    DropDrafts(into.Manifest);
    into.Folder.reset();
    into.Store = &store;
    return {};
}

std::vector<TIssueFault> ReadIssueFolderChecked(const std::string& dir, TLoadedIssue& into) {
    TFolderRead read = ReadIssueFolder(dir);
    if (!read.Faults.empty()) return read.Faults;
    TManifestResult r = ParseFolderManifest(*read.Folder);
    if (!r.Faults.empty()) return r.Faults;
    // The measurer is a named local so that it outlives the CheckIssue call that uses what Bound()
    // returns.
    const TModuleMeasurer measurer;
    std::vector<TIssueFault> faults = CheckIssue(r.Issue, *read.Folder, measurer.Bound());
    if (!faults.empty()) return faults;
    into.Manifest = std::move(r.Issue);
    // Drafts go only after the check, so faults in them are reported too.
    DropDrafts(into.Manifest);
    into.Folder = std::move(read.Folder);
    // The store is taken through into.Folder, since the move has left read.Folder null.
    into.Store = &into.Folder->Store();
    return {};
}

std::vector<TIssueFault> TIssueSource::LoadBuiltin(TIssue& issue) {
    TLoadedIssue read;
    std::vector<TIssueFault> faults = ReadBuiltinIssue(BuiltinResources, read);
    if (faults.empty()) Show(read, issue);
    return faults;
}

std::vector<TIssueFault> TIssueSource::Stage(const std::string& dir) {
    TLoadedIssue read;
    std::vector<TIssueFault> faults = ReadIssueFolderChecked(dir, read);
    if (!faults.empty()) return faults;
    StagedIssue = std::move(read.Manifest);
    StagedFolder = std::move(read.Folder);
    return {};
}

void TIssueSource::Show(const TLoadedIssue& loaded, TIssue& issue) {
    issue = loaded.Manifest;
    // Any folder held here is freed, so loaded.Store must not point into it.
    Folder.reset();
    StoreOf = loaded.Store;
    IsLoaded = true;
}

void TIssueSource::TakeStaged(TIssue& issue) {
    // Taking moves StagedFolder out and leaves it null, so a second call without a new Stage
    // changes nothing.
    if (StagedFolder == nullptr) return;
    issue = std::move(StagedIssue);
    // The previous folder is destroyed here, and references got from Store() before go with it;
    // StoreOf is set anew at once.
    Folder = std::move(StagedFolder);
    StoreOf = &Folder->Store();
    IsLoaded = true;
}

std::vector<TIssueFault> TIssueSource::LoadFolder(const std::string& dir, TIssue& issue) {
    std::vector<TIssueFault> faults = Stage(dir);
    if (faults.empty()) TakeStaged(issue);
    return faults;
}

void TIssueSource::Need(TIssue& issue) {
    if (IsLoaded) return;
    const std::vector<TIssueFault> faults = LoadBuiltin(issue);
    if (!faults.empty()) StopOnIssueFaults("", faults);
}

void PrintIssueFaults(const std::string& dir, const std::vector<TIssueFault>& faults) {
    TermGuardRestore();
    std::string text;
    for (const TIssueFault& f : faults) text += FaultLine(dir, f) + "\n";
    [[maybe_unused]] const ssize_t n = write(2, text.data(), text.size());
}

void StopOnIssueFaults(const std::string& dir, const std::vector<TIssueFault>& faults) {
    PrintIssueFaults(dir, faults);
    throw TProgramEnd{2};
}
