#include "player/output.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <thread>

namespace player {

namespace {

// Queue length asked of ALSA: long enough to ride out a busy moment of the
// system without an underrun. Stopping does not wait for it (Drop).
constexpr unsigned kLatencyMicroseconds = 200000;
// Longest wait for room in the queue before the stop request is looked at.
constexpr int kWaitMilliseconds = 50;
// How often the end of a drain is looked for, and how long it may take at
// most: a little more than the queue, in case a plugin never reports it.
constexpr auto kDrainPoll = std::chrono::milliseconds(20);
constexpr auto kDrainLimit = std::chrono::milliseconds(kLatencyMicroseconds / 1000 + 500);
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

}  // namespace

AlsaOutput::~AlsaOutput() {
  if (pcm != nullptr) snd_pcm_close(pcm);
}

bool AlsaOutput::Open(std::int32_t rate) {
  snd_lib_error_set_handler(Quiet);
  pcm = OpenDefault();
  if (pcm == nullptr) return false;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                         static_cast<unsigned>(rate), 1, kLatencyMicroseconds) < 0) {
    snd_pcm_close(pcm);
    pcm = nullptr;
    return false;
  }
  snd_pcm_type_t type = snd_pcm_type(pcm);
  needs_clock = type == SND_PCM_TYPE_FILE || type == SND_PCM_TYPE_NULL;
  return true;
}

bool AlsaOutput::Write(const std::int16_t* frames, std::size_t count, StopSignal& stop) {
  while (count > 0) {
    if (stop.Raised()) return false;
    snd_pcm_sframes_t done = snd_pcm_writei(pcm, frames, count);
    if (done == -EAGAIN) {
      int waited = snd_pcm_wait(pcm, kWaitMilliseconds);
      if (waited >= 0) continue;
      done = waited;
    }
    if (done < 0) {
      // Underrun (EPIPE), suspend (ESTRPIPE) or a signal: start over and go on.
      if (snd_pcm_recover(pcm, static_cast<int>(done), 1) < 0) return false;
      continue;
    }
    frames += done * 2;
    count -= static_cast<std::size_t>(done);
  }
  return true;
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
