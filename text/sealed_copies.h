// Files the program writes for its own use and reads back later (screens,
// texts, tracks) keep a sealed in-memory copy from the moment they are
// written, and every read is served from that copy: another process, even
// one of the same user, cannot change what the program shows or plays by
// replacing the file or writing into it.
#pragma once

#include <cstddef>
#include <string>

// Keeps an unchangeable copy of data for path, in place of any earlier one.
// Without sealable memory files (very old kernels) no copy is kept and
// reads go to the file.
void KeepSealedCopy(const std::string& path, const void* data, std::size_t size);

// Forgets the copy of path, if there is one.
void DropSealedCopy(const std::string& path);

// A new read-only descriptor at offset 0: of the copy when path has one,
// else of the file itself (O_CLOEXEC); -1 with errno on failure.
int OpenForReading(const std::string& path);

// A name for the same bytes, for code that takes a path: the copy's
// /proc/self/fd name, or path itself when it has no copy.
std::string ReadingPath(const std::string& path);
