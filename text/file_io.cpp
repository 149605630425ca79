#include "text/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

bool MakePrivateDirs(const std::string& dir) {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    const TFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (file.Fd < 0 || fstat(file.Fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > maxBytes)
        return {};
    std::string data;
    if (ReadAll(file.Fd, maxBytes, data) != TReadEnd::Whole) return {};
    return data;
}

bool ReplacePrivateFile(const std::string& path, const std::string& data) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || !MakePrivateDirs(path.substr(0, slash))) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    TFd file(fd);
    const bool written = fchmod(file.Fd, 0600) == 0 && WriteAll(file.Fd, data.data(), data.size()) &&
                         fsync(file.Fd) == 0 && file.Close() == 0;
    if (written && rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}
