#include "player/playback.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <vector>

#include "player/render_settings.h"

namespace player {

namespace {

using Clock = StopSignal::Clock;

// How far the clock-paced writer may run ahead of real time, so that a late
// wake-up does not starve the sink.
constexpr auto kLead = std::chrono::milliseconds(100);

// Keeps time for sinks that do not: the no-sound device and ALSA's file and
// null PCMs, which would otherwise take a whole song in a fraction of a second
// at full CPU.
struct Pacer {
    Clock::time_point start = Clock::now();
    std::uint64_t frames = 0;
    std::int32_t rate = 0;

    Clock::time_point NextDue() const {
        auto played = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(frames) / rate));
        return start + played - kLead;
    }
};

// Blocks every signal while alive: the thread started meanwhile inherits the
// mask, so the program's signals keep going to the program's own thread.
class AllSignalsBlocked {
public:
    sigset_t saved{};
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved);
    }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
};

void Play(Song& song, AlsaOutput* out, std::int32_t rate, StopSignal& stop) {
    std::vector<std::int16_t> buffer(kRenderFrames * 2);
    bool paced = out == nullptr || out->needs_clock;
    Pacer pacer{Clock::now(), 0, rate};
    while (!stop.Raised()) {
        std::size_t frames = song.Render(rate, buffer.data(), kRenderFrames);
        if (frames == 0) break;  // a song without loop has ended
        if (paced && !stop.SleepUntil(pacer.NextDue())) return;
        if (out != nullptr && !out->Write(buffer.data(), frames, stop)) return;
        pacer.frames += frames;
    }
    if (out != nullptr && !stop.Raised()) out->Finish(stop);
}

}  // namespace

void Playback::Start(Song& song, AlsaOutput* out, std::int32_t rate) {
    Stop();
    if (stop.fd < 0) throw std::system_error(std::make_error_code(std::errc::too_many_files_open));
    song.Rewind();
    output = out;
    if (output != nullptr) output->Prepare();
    stop.Clear();
    AllSignalsBlocked blocked;
    thread = std::thread(Play, std::ref(song), out, rate, std::ref(stop));
}

void Playback::Stop() {
    stop.Raise();
    if (thread.joinable()) thread.join();
    if (output != nullptr) output->Drop();
    output = nullptr;
}

}  // namespace player
