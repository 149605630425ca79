// The sound output: ALSA's "default" PCM, stereo 16-bit, written without
// blocking; a wait for room also ends the moment a stop is requested.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/stop_signal.h"

typedef struct _snd_pcm snd_pcm_t;

namespace player {

class AlsaOutput {
public:
    snd_pcm_t* pcm = nullptr;
    // File and null PCMs take data as fast as it comes; the writer then has to
    // keep time itself.
    bool needs_clock = false;
    // The stop signal's descriptor, then the device's.
    std::vector<pollfd> waits;
    std::size_t capacity = 0;

    AlsaOutput() = default;
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;
    ~AlsaOutput();

    // Also makes alsa-lib silent for the whole process first: its error lines
    // on stderr would garble the program's full-screen display.
    bool Open(std::int32_t rate);
    // Writes all frames unless `stop` is raised first or the device fails for
    // good; an underrun or a suspend is recovered and writing goes on.
    // `written` counts the frames that went in, also on failure.
    bool Write(const std::int16_t* frames, std::size_t count, StopSignal& stop, std::size_t& written);
    // Frames written but not yet played; 0 when the device cannot tell.
    std::size_t Queued();
    // How many frames the device can hold.
    std::size_t Capacity() const { return capacity; }
    // Lets the queued sound play out at the end of a song, unless `stop` is
    // raised first.
    void Finish(StopSignal& stop);
    // Drops what is still queued, so the sound ends now.
    void Drop();
    void Prepare();
    // 1: the device has room for a block (or wants a write to report its
    // state); 0: `stop` was raised; below 0: the device failed.
    int WaitForRoom(StopSignal& stop);
};

}  // namespace player
