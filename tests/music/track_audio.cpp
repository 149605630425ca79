#include "tests/music/track_audio.h"

#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "player/render_settings.h"

namespace music_test {

namespace {

constexpr std::int32_t Rate = 44100;
constexpr std::size_t FrameBytes = 2 * sizeof(std::int16_t);
// The opening is searched for within the first ten seconds of the song.
constexpr std::size_t SearchFrames = 10 * Rate;

std::string ReadAll(const std::string& path, std::size_t from = 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(from));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libopenmpt set up as the player sets it up for the program's flags
// (ramping and endless loop), read in the player's chunk size, on which the
// ramped output depends.
std::vector<std::int16_t> Render(const std::string& module, std::size_t frames) {
    openmpt_module* mod = openmpt_module_create_from_memory2(
        module.data(), module.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) return {};
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                    player::kInterpolationTaps);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    player::kRampingDefault);
    openmpt_module_ctl_set_integer(mod, player::kDitherCtl, player::kDitherOff);
    openmpt_module_set_repeat_count(mod, -1);
    std::vector<std::int16_t> out(frames * 2);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(player::kRenderFrames, frames - done);
        const std::size_t got = openmpt_module_read_interleaved_stereo(mod, Rate, want, &out[done * 2]);
        if (got == 0) break;
        done += got;
    }
    out.resize(done * 2);
    openmpt_module_destroy(mod);
    return out;
}

}  // namespace

std::string TrackOpening(const std::string& module_path, std::size_t bytes) {
    const std::vector<std::int16_t> samples = Render(ReadAll(module_path), SearchFrames);
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    first &= ~std::size_t{1};   // a whole stereo frame
    const std::size_t from = first * sizeof(std::int16_t);
    const std::size_t total = samples.size() * sizeof(std::int16_t);
    if (from + bytes > total) return {};
    return std::string(reinterpret_cast<const char*>(samples.data()) + from, bytes);
}

std::size_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

std::optional<std::size_t> FirstSound(const std::string& path, std::size_t from) {
    from -= from % FrameBytes;
    const std::string data = ReadAll(path, from);
    const std::size_t at = data.find_first_not_of('\0');
    if (at == std::string::npos) return std::nullopt;
    return from + at - at % FrameBytes;
}

std::optional<std::size_t> FindInFile(const std::string& path, const std::string& needle,
                                      std::size_t from) {
    const std::string data = ReadAll(path, from);
    const std::size_t at = data.find(needle);
    if (at == std::string::npos) return std::nullopt;
    return from + at;
}

}  // namespace music_test
