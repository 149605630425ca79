// What the tests know of the sound: the opening of a track as the player
// renders it, and where such a stretch turns up in the ALSA capture file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tests/support/player_render.h"

namespace music_test {

// Bytes of 16-bit stereo output at the program's rate, from the first
// non-silent sample of the track file on: what the capture holds right
// after the program starts that track. Empty if the file cannot be
// rendered.
std::string TrackOpening(const std::string& module_path, std::size_t bytes);

using test_support::FileSize;

// Offset of the first frame at or after `from` (counted in whole frames
// from the start of the file) that holds a nonzero sample, if any.
std::optional<std::size_t> FirstSound(const std::string& path, std::size_t from);

// Offset of the first occurrence of `needle` in the file at or after
// `from`, if any.
std::optional<std::size_t> FindInFile(const std::string& path, const std::string& needle, std::size_t from);

}  // namespace music_test
