#include "text/file_io.h"

#include <fcntl.h>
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

TReadEnd ReadAll(int fd, std::size_t limit, std::string& out) {
    char buf[65536];
    std::size_t taken = 0;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return TReadEnd::Failed;
        if (n == 0) return TReadEnd::Whole;
        const auto got = static_cast<std::size_t>(n);
        if (taken + got > limit) {
            out.append(buf, limit - taken);
            return TReadEnd::TooLarge;
        }
        out.append(buf, got);
        taken += got;
    }
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    const TFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file.Fd >= 0 && ReadAll(file.Fd, out.max_size(), out) == TReadEnd::Whole;
}
