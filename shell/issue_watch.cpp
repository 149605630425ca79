#include "shell/issue_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "engine/issue_folder.h"
#include "shell/issue.h"
#include "shell/reader_place.h"
#include "term/console.h"
#include "term/term_events.h"
#include "text/text_helpers.h"

namespace {

// A burst of changes (an editor writes, renames and removes its backup)
// is taken in once, after the folder has been quiet this long.
constexpr int QuietMs = 60;
constexpr std::uint8_t NoticeAttr = 0x4F;  // white on red

// What the watch works on, held by the procedure the terminal's waits call
// when the descriptor is readable.
struct TFolderWatch {
    std::string Dir;
    int Fd = -1;
    TIssueSource& Source;  // stages the folder read again
    TTerminal& Term;       // whose waits watch it, and where a fault shows
};

// Takes every event waiting; true when one names a file the issue can hold
// (an editor's swap and backup files change all the time and are none).
bool DrainEvents(const TFolderWatch& watch) {
    alignas(inotify_event) char buf[4096];
    bool relevant = false;
    for (;;) {
        const ssize_t n = read(watch.Fd, buf, sizeof buf);
        if (n <= 0) return relevant;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->len == 0 || !IsLeftOut(e->name)) relevant = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

void ShowFault(TTerminal& t, const TIssueFault& fault) {
    const TText text(FaultText(fault).substr(0, 79));
    ConWriteAt(t, 1, 25, NoticeAttr, PadRight(TText(" ") + text, 80, ' '));
    ConFlush(t);
}

void FolderChanged(const TFolderWatch& watch) {
    bool relevant = DrainEvents(watch);
    // Waits for the burst to end; the terminal's own events wait meanwhile.
    for (;;) {
        timespec quiet{0, QuietMs * 1000000L};
        nanosleep(&quiet, nullptr);
        const bool more = DrainEvents(watch);
        relevant = relevant || more;
        if (!more) break;
    }
    if (!relevant) return;
    const std::vector<TIssueFault> faults = watch.Source.Stage(watch.Dir);
    if (!faults.empty()) {
        ShowFault(watch.Term, faults.front());
        return;
    }
    throw TReopen{};
}

}  // namespace

bool WatchIssueFolder(TTerminal& t, TIssueSource& source, const std::string& dir) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    const std::uint32_t changes = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;
    if (inotify_add_watch(fd, dir.c_str(), changes) < 0) {
        close(fd);
        return false;
    }
    t.Waits.WatchDescriptor(fd, [watch = TFolderWatch{dir, fd, source, t}] { FolderChanged(watch); });
    return true;
}
