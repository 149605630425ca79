// The background thread that renders the song and feeds the output.
#pragma once

#include <cstdint>
#include <thread>

#include "player/output.h"
#include "player/song.h"
#include "player/stop_signal.h"

namespace player {

// While the thread runs it alone touches the song and the output; the
// caller touches them again only after Stop has joined it.
class Playback {
public:
    std::thread thread;
    StopSignal stop;
    AlsaOutput* output = nullptr;  // null: no sound, time still runs

    Playback() = default;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback() { Stop(); }

    // Plays `song` from its beginning. Throws std::system_error when no
    // thread or no stop signal could be made.
    void Start(Song& song, AlsaOutput* out, std::int32_t rate);
    // Returns once the thread has ended and the queued sound is dropped.
    void Stop();
};

}  // namespace player
