// A socket an output object writes to in place of the terminal: a
// SOCK_SEQPACKET pair, so every write(2) arrives as one message and both the
// bytes and the write boundaries become visible. Descriptor 1 stays the
// process's own, so test failures print as usual.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using TWrites = std::vector<std::string>;

class TWriteLog {
public:
    TWriteLog() {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, Ends) != 0) Ends[0] = Ends[1] = -1;
    }
    ~TWriteLog() {
        close(Ends[0]);
        close(Ends[1]);
    }
    TWriteLog(const TWriteLog&) = delete;
    TWriteLog& operator=(const TWriteLog&) = delete;

    // The end to hand the output object as its descriptor.
    int Fd() const { return Ends[0]; }

    // Every write since the last look.
    TWrites Take() {
        TWrites writes;
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = recv(Ends[1], buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            writes.emplace_back(buf, static_cast<std::size_t>(n));
        }
        return writes;
    }

    // The writes body makes; those before it are dropped.
    template <class Body>
    TWrites Writes(Body body) {
        Take();
        body();
        return Take();
    }

private:
    int Ends[2] = {-1, -1};
};

// All captured bytes in one string.
inline std::string Joined(const TWrites& writes) {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
}
