// The sound side shared by the player's and the program's tests: the
// reference render, and the ALSA capture file the real output goes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// libopenmpt's own render of the module bytes with the player's settings
// for the MusicLoad `flags`, read in the player's chunk size (with ramping
// on, the output depends on how the reads are cut): at most `frames` 16-bit
// stereo frames at `rate`, fewer when the song ends; empty if the bytes are
// no module.
std::vector<std::int16_t> RenderLikePlayer(const void* module, std::size_t size, std::int32_t rate, std::int32_t flags,
                                           std::size_t frames);

// 0 when there is no such file.
std::size_t FileSize(const std::string& path);

// An ALSA configuration whose default PCM writes raw into `capture`, over a
// null PCM.
void WriteCaptureConfig(const std::string& config, const std::string& capture);

}  // namespace test_support
