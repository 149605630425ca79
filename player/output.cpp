#include "player/output.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <thread>

#include "player/render_settings.h"

namespace player {

namespace {

// Longest wait for room in the queue, in case a plugin never signals it: the
// write after it reports the device's state.
constexpr int kWaitLimitMilliseconds = static_cast<int>(kOutputBufferMilliseconds);
// How often the end of a drain is looked for, and how long it may take at
// most: a little more than the queue, in case a plugin never reports it.
constexpr auto kDrainPoll = std::chrono::milliseconds(20);
constexpr auto kDrainLimit = std::chrono::milliseconds(kOutputBufferMilliseconds + 500);
// A sound server that is still starting may refuse the first connection.
constexpr auto kReopenDelay = std::chrono::milliseconds(100);

void Quiet(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* OpenDefault() {
    snd_pcm_t* pcm = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kReopenDelay);
        int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        // The parsed configuration is kept by alsa-lib for later opens, which
        // this player never makes: give its memory back.
        snd_config_update_free_global();
        if (opened == 0) return pcm;
    }
    return nullptr;
}

// The code a write would give for the state a device's poll reported as
// failed, for Write's recovery.
int StateError(snd_pcm_t* pcm) {
    switch (snd_pcm_state(pcm)) {
    case SND_PCM_STATE_XRUN: return -EPIPE;
    case SND_PCM_STATE_SUSPENDED: return -ESTRPIPE;
    default: return -EIO;
    }
}

// Stereo 16-bit at `rate`, with a period of one block, so that the device
// asks for data once a block, and a queue of about `buffer` frames (the
// period is set first, so that the queue is whole periods; `buffer` becomes
// the size granted). Playing starts
// with the first block, and a write waits until a whole period fits.
bool SetUp(snd_pcm_t* pcm, unsigned rate, snd_pcm_uframes_t& buffer) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t period = kRenderFrames;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 || snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, 2) < 0 || snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) < 0 || snd_pcm_hw_params(pcm, hw) < 0 ||
        snd_pcm_get_params(pcm, &buffer, &period) < 0)
        return false;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    return snd_pcm_sw_params_current(pcm, sw) == 0 && snd_pcm_sw_params_set_start_threshold(pcm, sw, period) == 0 &&
           snd_pcm_sw_params_set_avail_min(pcm, sw, period) == 0 && snd_pcm_sw_params(pcm, sw) == 0;
}

}  // namespace

AlsaOutput::~AlsaOutput() {
    if (pcm != nullptr) snd_pcm_close(pcm);
}

bool AlsaOutput::Open(std::int32_t rate) {
    snd_lib_error_set_handler(Quiet);
    pcm = OpenDefault();
    if (pcm == nullptr) return false;
    snd_pcm_type_t type = snd_pcm_type(pcm);
    needs_clock = type == SND_PCM_TYPE_FILE || type == SND_PCM_TYPE_NULL;
    // A sink that keeps no time never runs dry, as the writer paces it: one
    // block of queue does, and the file sink, which writes out what leaves its
    // queue, then holds each block one block after it was written.
    snd_pcm_uframes_t buffer =
        needs_clock ? kRenderFrames : static_cast<snd_pcm_uframes_t>(rate) * kOutputBufferMilliseconds / 1000;
    int descriptors = SetUp(pcm, static_cast<unsigned>(rate), buffer) ? snd_pcm_poll_descriptors_count(pcm) : 0;
    capacity = buffer;
    if (descriptors <= 0) {
        snd_pcm_close(pcm);
        pcm = nullptr;
        return false;
    }
    waits.resize(1 + static_cast<std::size_t>(descriptors));
    return true;
}

bool AlsaOutput::Write(const std::int16_t* frames, std::size_t count, StopSignal& stop, std::size_t& written) {
    written = 0;
    while (count > 0) {
        if (stop.Raised()) return false;
        snd_pcm_sframes_t done = snd_pcm_writei(pcm, frames, count);
        if (done == -EAGAIN) {
            int waited = WaitForRoom(stop);
            if (waited == 0) return false;
            if (waited > 0) continue;
            done = waited;
        }
        if (done < 0) {
            // Underrun (EPIPE), suspend (ESTRPIPE) or a signal: start over and go on.
            if (snd_pcm_recover(pcm, static_cast<int>(done), 1) < 0) return false;
            continue;
        }
        frames += done * 2;
        count -= static_cast<std::size_t>(done);
        written += static_cast<std::size_t>(done);
    }
    return true;
}

std::size_t AlsaOutput::Queued() {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) != 0 || delay < 0) return 0;
    return static_cast<std::size_t>(delay);
}

int AlsaOutput::WaitForRoom(StopSignal& stop) {
    pollfd* device = waits.data() + 1;
    auto count = static_cast<unsigned>(waits.size() - 1);
    unsigned short events = 0;
    // A wake-up that leaves no room (a plugin's own notice) is waited past.
    while (!(events & POLLOUT)) {
        waits[0] = {stop.fd, POLLIN, 0};
        if (snd_pcm_poll_descriptors(pcm, device, count) != static_cast<int>(count)) return -EIO;
        int ready = poll(waits.data(), waits.size(), kWaitLimitMilliseconds);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -errno;
        if (waits[0].revents != 0) return 0;
        if (ready == 0 || snd_pcm_poll_descriptors_revents(pcm, device, count, &events) < 0) return 1;
        if (events & (POLLERR | POLLNVAL)) return StateError(pcm);
    }
    return 1;
}

void AlsaOutput::Finish(StopSignal& stop) {
    // Opened non-blocking, so the drain only starts here (EAGAIN) and its end
    // shows as the state leaving DRAINING.
    if (snd_pcm_drain(pcm) != -EAGAIN) return;
    auto limit = StopSignal::Clock::now() + kDrainLimit;
    while (snd_pcm_state(pcm) == SND_PCM_STATE_DRAINING && StopSignal::Clock::now() < limit) {
        if (!stop.SleepUntil(StopSignal::Clock::now() + kDrainPoll)) return;
        snd_pcm_avail_update(pcm);
    }
}

void AlsaOutput::Drop() { snd_pcm_drop(pcm); }

void AlsaOutput::Prepare() { snd_pcm_prepare(pcm); }

}  // namespace player
