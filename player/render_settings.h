// How the player asks libopenmpt to render. The tests render their
// reference audio with the same values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace player {

// Cubic interpolation: close to the 8-tap windowed sinc (libopenmpt's
// default) in sound, at a clearly lower mixing cost per voice.
constexpr std::int32_t kInterpolationTaps = 4;
// libopenmpt's recommended ramp length: removes clicks at note starts, note
// cuts and volume jumps for a few multiplications per sample.
constexpr std::int32_t kRampingDefault = -1;
constexpr std::int32_t kRampingOff = 0;
// No dither on the 16-bit output: one noise generator less per sample, and
// the output is the same on every run. Dither noise at 16 bits is lost under
// the music anyway.
constexpr const char* kDitherCtl = "dither";
constexpr std::int64_t kDitherOff = 0;
// Frames per read from libopenmpt, and per write to the sound device, whose
// period is made the same: 186 ms at 44.1 kHz. Waking to write small blocks,
// not mixing, was most of the player's CPU time; at this size it wakes about
// five times a second. Stopping does not wait for a block to play, as the
// stop drops what is queued, and a new song is heard once its first block
// is rendered. With volume ramping on, libopenmpt's output depends on how
// the reads are cut (by 1 LSB at most), so a reference render must read the
// same amounts.
constexpr std::size_t kRenderFrames = 8192;
// The sound device's queue: about five blocks, enough to ride out a busy
// moment of the system without an underrun.
constexpr unsigned kOutputBufferMilliseconds = 1000;

}  // namespace player
