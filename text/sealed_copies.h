// Files the program writes for its own use and reads back later (screens,
// texts, tracks) keep a sealed in-memory copy from the moment they are
// written, and every read is served from that copy: another process, even
// one of the same user, cannot change what the program shows or plays by
// replacing the file or writing into it.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "text/file_io.h"

// The sealed copies of the files one writer keeps, by the path each was
// written to. The writer owns it and opens the files it wrote through it;
// the copies go with it. One thread only.
class TSealedCopies {
public:
    TSealedCopies() = default;
    TSealedCopies(const TSealedCopies&) = delete;
    TSealedCopies& operator=(const TSealedCopies&) = delete;

    // Keeps an unchangeable copy of data for path, in place of any earlier
    // one. Without sealable memory files (very old kernels) no copy is kept
    // and reads go to the file.
    void Keep(const std::string& path, const void* data, std::size_t size);

    // Forgets the copy of path, if there is one.
    void Drop(const std::string& path);

    // A new read-only descriptor at offset 0: of the copy when path has one,
    // else of the file itself (O_CLOEXEC); none (-1, errno set) on failure.
    TFd OpenForReading(const std::string& path) const;

    // A name for the same bytes, for code that takes a path: the copy's
    // /proc/self/fd name, or path itself when it has no copy.
    std::string ReadingPath(const std::string& path) const;

private:
    // Path as written -> the copy's descriptor.
    std::map<std::string, TFd> Copies;
};
