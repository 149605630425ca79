// Saving a text to a file the reader names, so that a failure or a kill at
// any moment leaves the old file whole or the new one whole, never a cut or
// emptied file, and no temporary beside it.
#pragma once

#include <cstdint>
#include <string>

// What a save would meet at a name.
enum class TSaveTarget : std::uint8_t {
    Free,      // nothing there yet: the file is made
    File,      // a file the save may replace
    ReadOnly,  // a file without write permission: the reader is asked first
    Refused,   // not a file to save into (a device, a pipe, a directory...)
};

struct TSaveCheck {
    TSaveTarget Target = TSaveTarget::Free;
    std::string Why;  // for Refused: in words for the reader
};

// Looks at what is at path, a symbolic link followed to what it leads to.
TSaveCheck CheckSave(const std::string& path);

struct TSaveResult {
    bool Saved = false;
    std::string Why;  // when not saved: in words for the reader
    int Error = 0;    // the errno behind Why, 0 for a refusal of the target
};

// Writes data to the file at path (relative to the current directory),
// creating it or replacing what is there. A symbolic link is followed and
// stays a link; the file it leads to gets the text. A file replaced keeps
// its mode, and its owner and group as far as the process may set them.
// The new text is written to an unnamed file (or, where the file system has
// none, a hidden one beside the target) and moved into place only once all
// of it is on disk. A file with more than one hard link keeps its inode, so
// that every link sees the new text: it is copied in only after the whole
// text was written and synced elsewhere, so a full disk or a file-size limit
// stops the save before the file is touched. Devices, pipes, sockets and
// directories are refused; so is a read-only file unless overReadOnly.
TSaveResult SaveFile(const std::string& path, const std::string& data, bool overReadOnly = false);

// Removes the hidden temporary of a save cut off between its link and its
// rename. Async-signal-safe: meant for the exit and signal clean-up.
void DropSaveTemporary();
