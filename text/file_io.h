// Descriptor helpers: one owner that closes a descriptor, the loop that
// reads a descriptor to its end and the loop that writes a whole buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

enum class TReadEnd : std::uint8_t { Whole, Failed, TooLarge };
// Appends what fd holds up to its end to out, going on after short reads and
// interruptions. More than limit bytes in all: TooLarge, with out holding
// at most limit of them. Failed leaves errno telling why.
TReadEnd ReadAll(int fd, std::size_t limit, std::string& out);
// The whole file at path; false when it cannot be opened or read to its end.
bool ReadWholeFile(const std::string& path, std::string& out);
