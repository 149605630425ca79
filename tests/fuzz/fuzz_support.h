// Shared by the fuzz entry points: a fresh Screen with its output switched
// off, standard input fed from bytes in memory, and a check that stops the
// run the same way under libFuzzer and in corpus replay.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "term/console.h"

// abort() is what libFuzzer records as a crash and what fails a replay.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// Each input starts from the state the program starts from, so that a
// finding replays from its own bytes alone.
inline void FreshScreen() {
    delete Screen;
    delete TermKeys;
    Screen = new TOutput(false);
    TermKeys = new TKeySource();
}

// A file in memory holding the bytes, read from its start; -1 on failure.
inline int MemoryFile(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("vesk-fuzz", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// A name under which open() finds the memory file from its start.
inline std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Standard input becomes the bytes, then its end: every read is ready at
// once, and the end shows as a lost input.
inline void StdinFromBytes(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile(data, size);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(dup2(fd, 0) == 0);
    close(fd);
}

// Thrown by the input-lost handler below: the keys of an input are used up.
struct TInputEnded {};

[[noreturn]] inline void ThrowInputEnded() { throw TInputEnded{}; }
