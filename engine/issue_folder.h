// Reading an issue folder from disk: every file in it becomes a resource
// named by its file name up to the first dot, the way the build embeds it.
// The folder is outside input, so the reader takes only what an issue can
// hold: regular files of bounded size at the top of the folder, with
// UTF-8 names, read without following a symbolic link.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/issue_manifest.h"
#include "engine/resource_store.h"

// Largest manifest, screen, text or track, and largest folder, in bytes.
inline constexpr std::size_t ManifestLimit = 1 << 20;
inline constexpr std::size_t FileLimit = 16 << 20;
inline constexpr std::size_t FolderLimit = 128 << 20;
inline constexpr std::size_t FolderFileLimit = 1000;

// The ends of the names editors give their backups and swap files.
inline constexpr const char* LeftOutEnds[] = {"~", ".bak", ".swp", ".swo", ".tmp"};

// True for a file no issue holds, left out of the folder without a word:
// a hidden file (editors', version control's), an editor's backup or swap
// file (LeftOutEnds), or an autosave "#name#".
bool IsLeftOut(std::string_view name);

// One file of the folder and its bytes.
struct TFolderFile {
    std::string FileName;  // as it stands in the folder
    std::string Name;      // resource name: the file name up to the first dot, in upper case
    std::string Bytes;
};

// The files of a folder, sorted by name, and a store over them that lives
// as long as this object.
class TIssueFolder {
public:
    std::string Dir;
    std::vector<TFolderFile> Files;

    // The file whose resource name is name (any letter case), or null.
    const TFolderFile* Find(std::string_view name) const;
    // A resource store over Files; the pointers stay valid while this object lives unchanged.
    const TResourceStore& Store();

private:
    std::vector<TResource> Items;
    std::vector<const TResource*> Pointers;
    TResourceStore StoreValue{nullptr, 0};
};

struct TFolderRead {
    std::unique_ptr<TIssueFolder> Folder;  // null when the folder cannot be read at all
    std::vector<TIssueFault> Faults;
};

// Reads every file of dir. Faults name the file (relative to dir) and what
// is wrong with it; a file with a fault is left out of Folder.
TFolderRead ReadIssueFolder(const std::string& dir);

// The folder's manifest parsed, with the faults of reading it.
TManifestResult ParseFolderManifest(const TIssueFolder& folder);
