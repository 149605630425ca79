// The sound output: ALSA's "default" PCM, stereo 16-bit, written without
// blocking so that a stop request is seen within one short wait.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/stop_signal.h"

typedef struct _snd_pcm snd_pcm_t;

namespace player {

class AlsaOutput {
 public:
  snd_pcm_t* pcm = nullptr;
  // File and null PCMs take data as fast as it comes; the writer then has to
  // keep time itself.
  bool needs_clock = false;

  AlsaOutput() = default;
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;
  ~AlsaOutput();

  // Also makes alsa-lib silent for the whole process first: its error lines
  // on stderr would garble the program's full-screen display.
  bool Open(std::int32_t rate);
  // Writes all frames unless `stop` is raised first or the device fails for
  // good; an underrun or a suspend is recovered and writing goes on.
  bool Write(const std::int16_t* frames, std::size_t count, StopSignal& stop);
  // Lets the queued sound play out at the end of a song, unless `stop` is
  // raised first.
  void Finish(StopSignal& stop);
  // Drops what is still queued, so the sound ends now.
  void Drop();
  void Prepare();
};

}  // namespace player
