// Runs the real player library in a child process, so that each case gets
// its own ALSA configuration (ALSA_CONFIG_PATH is read once per process) and
// its own stderr, and so that a crash or an abort at exit shows as a result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/bassmod.h"
#include "tests/player/test_module.h"
#include "tests/support/player_render.h"

namespace player_test {

constexpr std::int32_t kRate = 44100;
constexpr std::int32_t kFlags = 774;  // what the program passes
constexpr std::size_t kFrameBytes = 4;

// The entry points of the library, looked up the way the program does.
struct Api {
    void* handle = nullptr;
    TBassInit Init = nullptr;
    TBassFree Free = nullptr;
    TBassMusicLoad MusicLoad = nullptr;
    TBassMusicPlay MusicPlay = nullptr;
    TBassMusicFree MusicFree = nullptr;
    TBassMusicGetLength MusicGetLength = nullptr;
    TBassMusicPause MusicPause = nullptr;
    TBassMusicResume MusicResume = nullptr;
    TBassMusicSetPosition MusicSetPosition = nullptr;
    TBassMusicGetPosition MusicGetPosition = nullptr;
    TBassSetVolume SetVolume = nullptr;
    TBassGetVolume GetVolume = nullptr;
    TBassMusicIsActive MusicIsActive = nullptr;
    TBassMusicSetLoop MusicSetLoop = nullptr;

    // Empty on success, else the loader's message.
    std::string Open();
};

struct ChildOutcome {
    bool exited = false;  // ended through exit, not a signal
    int code = -1;        // exit status when exited
    std::string failure;  // what the body reported; empty when all went well
    std::string stderr_text;
};

// The body returns an empty string when all went well, else what failed. The
// child then ends with exit(0), so the library's exit-time teardown runs too.
using ChildBody = std::function<std::string(Api&)>;

ChildOutcome RunChild(const std::string& alsa_config, const ChildBody& body);

// Polls until `path` holds at least `bytes`; false after 15 s.
bool WaitForSize(const std::string& path, std::size_t bytes);
using test_support::FileSize;
void SleepMs(int ms);

void WriteFile(const std::string& path, const Bytes& bytes);
std::vector<std::int16_t> ReadSamples(const std::string& path);

// libopenmpt's own render of `module` with the player's settings for
// `flags`: at most `frames` stereo frames, fewer when the song ends.
std::vector<std::int16_t> Reference(const Bytes& module, std::int32_t flags, std::size_t frames);

}  // namespace player_test
