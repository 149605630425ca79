// The one piece of state that the playback thread and the caller share: the
// request to stop. It is an eventfd, so that the thread can wait for it and
// for the sound device in one poll and wakes the moment it is raised.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace player {

class StopSignal {
public:
    using Clock = std::chrono::steady_clock;

    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // -1 if none could be made

    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    ~StopSignal() {
        if (fd >= 0) close(fd);
    }

    void Raise() {
        std::uint64_t one = 1;
        while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {}
    }
    void Clear() {
        std::uint64_t count = 0;
        while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {}
    }
    bool Raised() const { return Wait(0); }
    // Sleeps until `when`; false when the stop was raised meanwhile.
    bool SleepUntil(Clock::time_point when) const {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
        return !Wait(left > 0 ? static_cast<int>(left) : 0);
    }
    // Waits up to `milliseconds`; true once the stop is raised (or the wait
    // fails, so that a broken signal stops the thread rather than hangs it).
    bool Wait(int milliseconds) const {
        pollfd p{fd, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, milliseconds)) < 0 && errno == EINTR) {}
        return ready != 0;
    }
};

}  // namespace player
