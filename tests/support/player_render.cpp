#include "tests/support/player_render.h"

#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "player/bassmod.h"
#include "player/render_settings.h"

namespace test_support {

std::vector<std::int16_t> RenderLikePlayer(const void* module, std::size_t size, std::int32_t rate, std::int32_t flags,
                                           std::size_t frames) {
    openmpt_module* mod = openmpt_module_create_from_memory2(
        module, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) return {};
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, player::kInterpolationTaps);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    (flags & BassMusicRamp) ? player::kRampingDefault : player::kRampingOff);
    openmpt_module_ctl_set_integer(mod, player::kDitherCtl, player::kDitherOff);
    openmpt_module_set_repeat_count(mod, (flags & BassMusicLoop) ? -1 : 0);
    std::vector<std::int16_t> out(frames * 2);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(player::kRenderFrames, frames - done);
        const std::size_t got = openmpt_module_read_interleaved_stereo(mod, rate, want, &out[done * 2]);
        if (got == 0) break;
        done += got;
    }
    out.resize(done * 2);
    openmpt_module_destroy(mod);
    return out;
}

std::size_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

void WriteCaptureConfig(const std::string& config, const std::string& capture) {
    std::ofstream(config) << "pcm.default { type file slave { pcm { type null } } file \"" << capture
                          << "\" format \"raw\" }\n";
}

}  // namespace test_support
