// Descriptor helpers: one owner that closes a descriptor, and the loop that
// writes a whole buffer.
#pragma once

#include <cstddef>

// Owns a file descriptor (negative: none) and closes it when it goes.
class TFd {
public:
    int Fd;

    explicit TFd(int fd) : Fd(fd) {}
    ~TFd();
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    // Closes it now, for a caller that must know whether the close failed:
    // 0, or the errno of the failure.
    int Close();
};

// Writes all size bytes to fd, going on after short writes and
// interruptions. False when a write fails, with errno telling why; a write
// that takes nothing gives no reason of its own and reports EIO.
bool WriteAll(int fd, const void* data, std::size_t size);
