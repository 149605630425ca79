#include "term/event_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Read end and write end; written from signal handlers, so plain ints set
// once before any handler is installed.
int EventPipe[2] = {-1, -1};

}  // namespace

void TermEventsOpen() {
    if (EventPipe[0] >= 0) return;
    if (pipe2(EventPipe, O_NONBLOCK | O_CLOEXEC) != 0) EventPipe[0] = EventPipe[1] = -1;
}

void NoteTermEvent() {
    if (EventPipe[1] < 0) return;
    const int saved = errno;
    const char mark = 'e';
    const ssize_t n = write(EventPipe[1], &mark, 1);  // a full pipe already holds an event
    static_cast<void>(n);
    errno = saved;
}

int EventPipeReadFd() { return EventPipe[0]; }

void DrainEvents() {
    char buf[64];
    while (read(EventPipe[0], buf, sizeof buf) > 0) {}
}
