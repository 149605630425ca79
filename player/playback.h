// The background thread that renders the song and feeds the output.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "player/output.h"
#include "player/song.h"
#include "player/stop_signal.h"

namespace player {

// Where the song is as heard, published by the thread after each write.
struct HeardClock {
    std::mutex lock;
    double rendered_seconds = 0;  // song position at the end of what was rendered
    std::int64_t unheard_frames = 0;
    StopSignal::Clock::time_point at{};
};

// While the thread runs it alone touches the song, the output and the
// frame buffers; the caller touches them again only after Halt or Stop has
// joined it.
class Playback {
public:
    std::thread thread;
    StopSignal stop;
    AlsaOutput* output = nullptr;  // null: no sound, time still runs
    std::int32_t rate = 0;
    // Rendered frames not yet written: written first when the thread runs
    // again, so that a halt loses nothing.
    std::vector<std::int16_t> pending;
    // The last frames written, as rendered, as many as the device can queue:
    // on a halt, those it had not played yet go back to the front of pending.
    std::vector<std::int16_t> written;
    std::size_t queue_frames = 0;
    // 0 to 100; applied as frames go out, so queued sound never holds it.
    std::int32_t volume = 100;
    HeardClock heard;
    // Set by the thread when a song that does not loop has ended and all of
    // it has gone out; cleared when the thread starts.
    std::atomic<bool> ended{false};

    Playback() = default;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback() { Stop(); }

    bool Running() const { return thread.joinable(); }
    // Plays `song` from its beginning. Throws std::system_error when no
    // thread or no stop signal could be made.
    void Start(Song& song, AlsaOutput* out, std::int32_t out_rate);
    // Goes on from where Halt left off: pending frames first, then the song.
    void Continue(Song& song);
    // Ends the thread and silences the output at once, keeping every frame
    // not yet heard in pending.
    void Halt();
    // Returns once the thread has ended and the queued sound is dropped.
    void Stop();
    // Song time heard now, in seconds (before any wrap at the loop).
    double HeardSeconds(const Song& song);
};

// Frames scaled to `volume` percent, rounded to the nearest.
void ApplyVolume(const std::int16_t* in, std::int16_t* out, std::size_t samples, std::int32_t volume);

}  // namespace player
