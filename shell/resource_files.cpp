/*
 * Writes resources to files and shows them through their kept copies. WriteResource stores the
 * bytes in copies under the file's path, and ShowWrittenFile opens them by that same path, so the
 * write has to come first. ShowResource runs the whole round and deletes the work file at the end.
 */
#include "shell/resource_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "render/art_display.h"
#include "shell/fatal_error.h"
#include "shell/work_dir.h"
#include "term/console.h"

namespace {

// Reads errno, so it has to be called straight after the call that failed.
[[noreturn]] void FileFailure(const char* what, const TText& path) {
    FatalError(TText(what) + path + TText(": ") + TText(std::strerror(errno)));
}

}  // namespace

void WriteResource(TSealedCopies& copies, const TResourceStore& store, const TText& name, const TText& path) {
    const TResource* res = FindResource(store, name);
    if (res == nullptr) FatalError(TText("resource ") + name + TText(" not found"));
    // With O_NOFOLLOW a symbolic link at path makes the open fail, which ends the program.
    const int fd = open(path.Str().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) FileFailure("cannot create file ", path);
    if (!WriteResourceTo(fd, *res)) FileFailure("cannot write file ", path);
    // A write error can surface as late as close, so the copy is kept only after this has
    // succeeded.
    if (close(fd) != 0) FileFailure("cannot write file ", path);
    copies.Keep(path.Str(), res->Bytes, res->Size);
}

void ShowWrittenFile(TTerminal& t, const TSealedCopies& copies, const TText& path, std::int32_t speed) {
    ShowAnsiFile(t, copies.OpenForReading(path.Str()), path, speed);
}

void ShowResource(TTerminal& t, TSealedCopies& copies, const TResourceStore& store, const TText& name,
                  std::int32_t speed) {
    ConSetFore(t, 7);
    ConClear(t);
    const TText path = TempDir() + TText("tmp.ans");
    WriteResource(copies, store, name, path);
    ShowWrittenFile(t, copies, path, speed);
    DeleteWorkFile(copies, path);
}
