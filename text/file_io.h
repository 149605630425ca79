// Descriptor helpers: one owner that closes a descriptor, the loop that
// reads a descriptor to its end and the loop that writes a whole buffer,
// and the small private files the program keeps for the reader (read whole,
// replaced whole).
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
    // Hands the descriptor on; the one moved from owns none.
    TFd(TFd&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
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

// Makes each missing directory of dir (an absolute path) with mode 0700.
bool MakePrivateDirs(const std::string& dir);

// The whole of the regular file at path, when it holds at most maxBytes;
// empty when it is missing, no regular file, a symbolic link, larger, or
// unreadable.
std::string ReadSmallFile(const std::string& path, std::size_t maxBytes);

// Puts data in the file at path as one step: a new file of mode 0600 beside
// it, written and synced, renamed over it, so that a reader of path sees
// either the old contents or the new. Makes the missing directories first.
// False, with nothing left behind, when any step fails.
bool ReplacePrivateFile(const std::string& path, const std::string& data);
