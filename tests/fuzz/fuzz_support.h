// Shared by the fuzz entry points: a fresh terminal with its output switched
// off, keys fed from bytes in memory, and a check that stops the run the
// same way under libFuzzer and in corpus replay.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// Each input starts on a terminal of its own in the state the program
// starts from, so that a finding replays from its own bytes alone; its keys
// are read from keysFd.
inline void OpenTerminal(TTerminal& t, int keysFd) {
    t.SetScreen(std::make_unique<TOutput>(false));
    t.SetKeyboard(TKeySource(t.Waits, keysFd));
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

// A descriptor that reads as the bytes, then their end: every read is ready
// at once, and the end shows as a lost input. The caller closes it.
inline int KeysFromBytes(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile(data, size);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

// Thrown by the input-lost handler below: the keys of an input are used up.
struct TInputEnded {};

[[noreturn]] inline void ThrowInputEnded() { throw TInputEnded{}; }
