// Runs a piece of code with descriptor 1 pointing at a SOCK_SEQPACKET socket,
// so every write(2) it makes arrives as one message: both the bytes and the
// write boundaries become visible. The real stdout is back before the caller
// checks anything, so test failures still print.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using TWrites = std::vector<std::string>;

template <class Body>
TWrites CaptureWrites(Body body) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return {"socketpair failed"};
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    dup2(fds[0], STDOUT_FILENO);
    close(fds[0]);
    body();
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);

    TWrites writes;
    char buf[1 << 16];
    for (;;) {
        // 0 is the end of the stream: the writing end is closed by now.
        const ssize_t n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
        writes.emplace_back(buf, static_cast<std::size_t>(n));
    }
    close(fds[1]);
    return writes;
}

// All captured bytes in one string.
inline std::string Joined(const TWrites& writes) {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
}
