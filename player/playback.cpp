#include "player/playback.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <system_error>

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

    // Frames written that real time has not reached yet.
    std::size_t Ahead() const {
        const double played = std::chrono::duration<double>(Clock::now() - start).count() * rate;
        return played >= static_cast<double>(frames) ? 0
                                                     : static_cast<std::size_t>(static_cast<double>(frames) - played);
    }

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

// Keeps the last `limit` frames of `from` appended to `to`.
void KeepLast(std::vector<std::int16_t>& to, const std::int16_t* from, std::size_t frames, std::size_t limit) {
    to.insert(to.end(), from, from + frames * 2);
    if (to.size() > limit * 2) to.erase(to.begin(), to.end() - static_cast<std::ptrdiff_t>(limit * 2));
}

void Publish(Playback& p, const Song& song, std::size_t queued) {
    std::lock_guard<std::mutex> hold(p.heard.lock);
    p.heard.rendered_seconds = song.PositionSeconds();
    p.heard.unheard_frames = static_cast<std::int64_t>(p.pending.size() / 2 + queued);
    p.heard.at = Clock::now();
}

// Writes pending frames a block at a time, rendering a new block whenever
// pending runs dry; what a stop cuts off stays in pending.
void Play(Playback& p, Song& song, std::int32_t volume) {
    AlsaOutput* out = p.output;
    std::vector<std::int16_t> scaled(kRenderFrames * 2);
    bool paced = out == nullptr || out->needs_clock;
    Pacer pacer{Clock::now(), 0, p.rate};
    while (!p.stop.Raised()) {
        if (p.pending.empty()) {
            p.pending.resize(kRenderFrames * 2);
            std::size_t rendered = song.Render(p.rate, p.pending.data(), kRenderFrames);
            p.pending.resize(rendered * 2);
            if (rendered == 0) break;  // a song without loop has ended
        }
        std::size_t frames = std::min(p.pending.size() / 2, kRenderFrames);
        if (paced && !p.stop.SleepUntil(pacer.NextDue())) return;
        std::size_t written = frames;
        bool ok = true;
        if (out != nullptr) {
            ApplyVolume(p.pending.data(), scaled.data(), frames * 2, volume);
            ok = out->Write(scaled.data(), frames, p.stop, written);
            KeepLast(p.written, p.pending.data(), written, p.queue_frames);
        }
        p.pending.erase(p.pending.begin(), p.pending.begin() + static_cast<std::ptrdiff_t>(written * 2));
        pacer.frames += written;
        // A sink that keeps no time has taken the frames at once; they are
        // heard as real time reaches them.
        Publish(p, song, paced ? pacer.Ahead() : out->Queued());
        if (!ok) return;
    }
    if (p.stop.Raised()) return;
    if (out != nullptr) out->Finish(p.stop);
    if (!p.stop.Raised()) p.ended = true;
}

}  // namespace

void ApplyVolume(const std::int16_t* in, std::int16_t* out, std::size_t samples, std::int32_t volume) {
    if (volume >= 100) {
        std::copy(in, in + samples, out);
        return;
    }
    for (std::size_t i = 0; i < samples; ++i) {
        std::int32_t v = in[i] * volume;
        out[i] = static_cast<std::int16_t>((v >= 0 ? v + 50 : v - 50) / 100);
    }
}

void Playback::Start(Song& song, AlsaOutput* out, std::int32_t out_rate) {
    Stop();
    song.Rewind();
    output = out;
    rate = out_rate;
    queue_frames = out != nullptr ? out->Capacity() : 0;
    Continue(song);
}

void Playback::Continue(Song& song) {
    if (stop.fd < 0) throw std::system_error(std::make_error_code(std::errc::too_many_files_open));
    if (Running()) return;
    if (output != nullptr) output->Prepare();
    stop.Clear();
    ended = false;
    Publish(*this, song, 0);
    AllSignalsBlocked blocked;
    thread = std::thread(Play, std::ref(*this), std::ref(song), volume);
}

void Playback::Halt() {
    if (!Running()) return;
    stop.Raise();
    thread.join();
    if (output == nullptr) return;
    std::size_t unplayed = std::min(output->Queued(), written.size() / 2);
    output->Drop();
    pending.insert(pending.begin(), written.end() - static_cast<std::ptrdiff_t>(unplayed * 2), written.end());
    written.clear();
}

void Playback::Stop() {
    stop.Raise();
    if (thread.joinable()) thread.join();
    if (output != nullptr) output->Drop();
    output = nullptr;
    pending.clear();
    written.clear();
}

double Playback::HeardSeconds(const Song& song) {
    if (rate <= 0) return song.PositionSeconds();
    if (!Running()) return song.PositionSeconds() - static_cast<double>(pending.size() / 2) / rate;
    std::lock_guard<std::mutex> hold(heard.lock);
    double unheard = static_cast<double>(heard.unheard_frames) / rate;
    double since = std::chrono::duration<double>(Clock::now() - heard.at).count();
    return heard.rendered_seconds - unheard + std::min(since, unheard);
}

}  // namespace player
