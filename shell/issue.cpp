#include "shell/issue.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "engine/issue_check.h"
#include "engine/issue_folder.h"
#include "shell/player_library.h"
#include "shell/shell_state.h"
#include "term/term_guard.h"

TIssue Issue;

namespace {

// The folder read by "--issue", kept for the whole run: its store points into it.
std::unique_ptr<TIssueFolder> Folder;
const TResourceStore* Store = &BuiltinResources;
bool Loaded = false;

// A folder read again while the preview watches it, until it is taken.
TIssue StagedIssue;
std::unique_ptr<TIssueFolder> StagedFolder;

}  // namespace

const TResourceStore& IssueStore() { return *Store; }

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

std::vector<TIssueFault> LoadBuiltinIssue() {
    TLoadedIssue read;
    std::vector<TIssueFault> faults = ReadBuiltinIssue(BuiltinResources, read);
    if (faults.empty()) ShowIssue(read);
    return faults;
}

std::vector<TIssueFault> ReadIssueFolderChecked(const std::string& dir, TLoadedIssue& into) {
    TFolderRead read = ReadIssueFolder(dir);
    if (!read.Faults.empty()) return read.Faults;
    TManifestResult r = ParseFolderManifest(*read.Folder);
    if (!r.Faults.empty()) return r.Faults;
    std::vector<TIssueFault> faults = CheckIssue(r.Issue, *read.Folder, MeasureModule);
    if (!faults.empty()) return faults;
    into.Manifest = std::move(r.Issue);
    DropDrafts(into.Manifest);
    into.Folder = std::move(read.Folder);
    into.Store = &into.Folder->Store();
    return {};
}

void ShowIssue(const TLoadedIssue& issue) {
    Issue = issue.Manifest;
    Store = issue.Store;
    Loaded = true;
}

std::vector<TIssueFault> StageIssueFolder(const std::string& dir) {
    TLoadedIssue read;
    std::vector<TIssueFault> faults = ReadIssueFolderChecked(dir, read);
    if (!faults.empty()) return faults;
    StagedIssue = std::move(read.Manifest);
    StagedFolder = std::move(read.Folder);
    return {};
}

void TakeStagedIssue() {
    if (StagedFolder == nullptr) return;
    Issue = std::move(StagedIssue);
    Folder = std::move(StagedFolder);
    Store = &Folder->Store();
    Loaded = true;
}

std::vector<TIssueFault> LoadIssueFolder(const std::string& dir) {
    std::vector<TIssueFault> faults = StageIssueFolder(dir);
    if (faults.empty()) TakeStagedIssue();
    return faults;
}

void NeedIssue() {
    if (Loaded) return;
    const std::vector<TIssueFault> faults = LoadBuiltinIssue();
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

TText ScreenName(const std::string& screen) {
    return HasAsciiVariant(Issue, screen) ? TText(screen) + ArtSuffix : TText(screen);
}
