#include "text/file_io.h"

#include <unistd.h>

#include <cerrno>

TFd::~TFd() {
    if (Fd >= 0) close(Fd);
}

int TFd::Close() {
    const int fd = Fd;
    Fd = -1;
    return fd < 0 || close(fd) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
