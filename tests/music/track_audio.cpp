/*
 * Turns a module into the bytes its playback should leave in a raw capture, and finds sound or
 * such bytes in a capture file. TrackOpening renders the module and cuts off the leading silence.
 * FirstSound and FindInFile read the file from an offset on and give positions counted from its
 * start, so one result can serve as the start of the next search.
 */
#include "tests/music/track_audio.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace music_test {

namespace {

constexpr std::int32_t Rate = 44100;
// The program's MusicLoad flags: ramping and endless loop.
constexpr std::int32_t TrackFlags = 774;
constexpr std::size_t FrameBytes = 2 * sizeof(std::int16_t);
// The opening is searched for within the first ten seconds of the song.
constexpr std::size_t SearchFrames = 10 * Rate;

std::string ReadAll(const std::string& path, std::size_t from = 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(from));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string TrackOpening(const std::string& module_path, std::size_t bytes) {
    const std::string module = ReadAll(module_path);
    const std::vector<std::int16_t> samples =
        test_support::RenderLikePlayer(module.data(), module.size(), Rate, TrackFlags, SearchFrames);
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    // With a silent left and a loud right sample in frame 5, `first` is 11 and becomes 10, so the
    // channels keep their places.
    first &= ~std::size_t{1};  // a whole stereo frame
    const std::size_t from = first * sizeof(std::int16_t);
    const std::size_t total = samples.size() * sizeof(std::int16_t);
    if (from + bytes > total) return {};
    return std::string(reinterpret_cast<const char*>(samples.data()) + from, bytes);
}

std::optional<std::size_t> FirstSound(const std::string& path, std::size_t from) {
    from -= from % FrameBytes;
    const std::string data = ReadAll(path, from);
    const std::size_t at = data.find_first_not_of('\0');
    if (at == std::string::npos) return std::nullopt;
    // `from` is already on a frame here: from 8 and at 6 give 12.
    return from + at - at % FrameBytes;
}

std::optional<std::size_t> FindInFile(const std::string& path, const std::string& needle, std::size_t from) {
    const std::string data = ReadAll(path, from);
    const std::size_t at = data.find(needle);
    if (at == std::string::npos) return std::nullopt;
    return from + at;
}

}  // namespace music_test
