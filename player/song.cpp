#include "player/song.h"

#include <fcntl.h>
#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>

#include "player/bass_values.h"
#include "player/render_settings.h"

namespace player {

namespace {

class Fd {
public:
    int fd;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

bool ReadAll(int fd, std::int64_t offset, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, out + done, size - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a regular file for reading; -1 for anything else. Anything else is
// not even opened, as opening a device can act on it. The open does not block
// all the same, in case the path has become a FIFO since the stat: one
// without a writer would hold the caller for ever. Reads block again after.
int OpenRegularFile(const std::string& path, struct stat& st) {
    if (!IsRegularFile(path)) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadFileRange(const std::string& path, std::int64_t offset, std::int64_t length, std::vector<unsigned char>& out) {
    struct stat st {};
    Fd file(OpenRegularFile(path, st));
    if (file.fd < 0 || offset < 0 || length < 0 || offset >= st.st_size) return false;
    std::int64_t size = length == 0 ? st.st_size - offset : length;
    // Checked before anything is read or allocated.
    if (size > st.st_size - offset || size > kMaxModuleBytes) return false;
    out.resize(static_cast<std::size_t>(size));
    return ReadAll(file.fd, offset, out.data(), out.size());
}

Song::~Song() { Release(); }

bool Song::Load(const void* data, std::size_t size, std::int32_t flags) {
    if (data == nullptr || size == 0) return false;
    // Silent log and ignored errors: libopenmpt would otherwise write its
    // warnings about odd files to stderr, over the program's screen.
    openmpt_module* loaded = openmpt_module_create_from_memory2(
        data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (loaded == nullptr) return false;
    bool ok =
        openmpt_module_set_render_param(loaded, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, kInterpolationTaps) &&
        openmpt_module_set_render_param(loaded, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                        (flags & BassMusicRamp) ? kRampingDefault : kRampingOff) &&
        openmpt_module_ctl_set_integer(loaded, kDitherCtl, kDitherOff) &&
        openmpt_module_set_repeat_count(loaded, (flags & BassMusicLoop) ? -1 : 0);
    if (!ok) {
        openmpt_module_destroy(loaded);
        return false;
    }
    Release();
    module = loaded;
    loops = (flags & BassMusicLoop) != 0;
    return true;
}

void Song::Release() {
    if (module != nullptr) openmpt_module_destroy(module);
    module = nullptr;
}

std::int32_t Song::LengthMs() const {
    double seconds = openmpt_module_get_duration_seconds(module);
    if (!(seconds >= 0) || seconds * 1000 >= INT32_MAX) return -1;
    return static_cast<std::int32_t>(std::lround(seconds * 1000));
}

void Song::Rewind() { openmpt_module_set_position_seconds(module, 0.0); }

double Song::PositionSeconds() const { return openmpt_module_get_position_seconds(module); }

void Song::SeekSeconds(double seconds) { openmpt_module_set_position_seconds(module, seconds); }

bool Song::SetLoop(bool loop) {
    if (openmpt_module_set_repeat_count(module, loop ? -1 : 0) == 0) return false;
    loops = loop;
    return true;
}

std::size_t Song::Render(std::int32_t rate, std::int16_t* out, std::size_t frames) {
    return openmpt_module_read_interleaved_stereo(module, rate, frames, out);
}

}  // namespace player
