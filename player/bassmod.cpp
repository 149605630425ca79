// The entry points. They are called from the program's one thread; the
// lock keeps them whole against each other all the same, and the playback
// thread shares nothing with them but its stop signal.
#include "player/bassmod.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "player/output.h"
#include "player/playback.h"
#include "player/song.h"

#define PLAYER_EXPORT __attribute__((visibility("default")))

namespace player {

namespace {

constexpr std::int32_t kLowestRate = 8000;
constexpr std::int32_t kHighestRate = 192000;
constexpr std::int32_t kFullVolume = 100;

// Destroyed at exit also when the program ends without MusicFree or Free:
// playback, declared last, goes first and joins its thread, since a thread
// still joinable then would abort the process.
struct Player {
    std::mutex lock;
    bool ready = false;
    std::int32_t rate = 0;
    std::unique_ptr<AlsaOutput> output;  // null for the no-sound device
    bool paused = false;
    Song song;
    Playback playback;

    void Release() {
        playback.Stop();
        song.Release();
        output.reset();
        ready = false;
        paused = false;
        playback.volume = kFullVolume;
    }
};

// The one player of the process: the C interface passes no handle, so every
// call acts on it. Made at the first call, so that loading the library does
// no work.
Player& Instance() {
    static Player player;
    return player;
}

// No exception may cross into the C caller; every failure is a zero result.
template <typename Body>
int Locked(Body body) noexcept {
    try {
        Player& player = Instance();
        std::lock_guard<std::mutex> hold(player.lock);
        return body(player) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The same for the queries, whose failure is -1.
template <typename Body>
std::int32_t LockedValue(Body body) noexcept {
    try {
        Player& player = Instance();
        std::lock_guard<std::mutex> hold(player.lock);
        return body(player);
    } catch (...) {
        return -1;
    }
}

bool Init(Player& p, std::int32_t device, std::int32_t rate) {
    if (p.ready || rate < kLowestRate || rate > kHighestRate) return false;
    if (device == BassDefaultDevice) {
        auto output = std::make_unique<AlsaOutput>();
        if (!output->Open(rate)) return false;
        p.output = std::move(output);
    } else if (device != BassNoSoundDevice) {
        return false;
    }
    p.rate = rate;
    p.ready = true;
    return true;
}

// mem 0: `file` is a path, read from `offset` on, `length` bytes (0: to the
// end). Otherwise `file` points at the module in memory, `length` bytes from
// `offset` on.
bool LoadFrom(Song& song, std::int32_t mem, const char* file, std::int32_t offset, std::int32_t length,
              std::int32_t flags) {
    if (file == nullptr || offset < 0) return false;
    if (mem != 0) return length > 0 && song.Load(file + offset, static_cast<std::size_t>(length), flags);
    std::vector<unsigned char> bytes;
    return ReadFileRange(file, offset, length, bytes) && song.Load(bytes.data(), bytes.size(), flags);
}

bool Load(Player& p, std::int32_t mem, const char* file, std::int32_t offset, std::int32_t length, std::int32_t flags) {
    Song fresh;
    if (!p.ready || !LoadFrom(fresh, mem, file, offset, length, flags)) return false;
    // Only a good new song replaces the old one.
    p.playback.Stop();
    p.paused = false;
    std::swap(p.song.module, fresh.module);
    p.song.loops = fresh.loops;
    return true;
}

bool Play(Player& p) {
    if (!p.ready || p.song.module == nullptr) return false;
    p.paused = false;
    p.playback.Start(p.song, p.output.get(), p.rate);
    return true;
}

bool FreeMusic(Player& p) {
    p.playback.Stop();
    p.song.Release();
    p.paused = false;
    return true;
}

// Only a song that is playing can be paused; pausing twice is harmless.
bool Pause(Player& p) {
    if (p.paused) return true;
    if (!p.playback.Running()) return false;
    p.playback.Halt();
    p.paused = true;
    return true;
}

bool Resume(Player& p) {
    if (!p.paused) return false;
    p.paused = false;
    p.playback.Continue(p.song);
    return true;
}

// Past the end a looping song wraps round; one that does not loop ends.
bool SetPosition(Player& p, std::int32_t ms) {
    if (!p.ready || p.song.module == nullptr || ms < 0) return false;
    std::int32_t length = p.song.LengthMs();
    if (p.song.loops && length > 0) ms %= length;
    bool going = p.playback.Running() && !p.paused;
    p.playback.Halt();
    p.playback.pending.clear();
    p.song.SeekSeconds(ms / 1000.0);
    if (going) p.playback.Continue(p.song);
    return true;
}

std::int32_t GetPosition(Player& p) {
    if (!p.ready || p.song.module == nullptr) return -1;
    auto ms = static_cast<std::int64_t>(std::llround(p.playback.HeardSeconds(p.song) * 1000));
    std::int64_t length = std::max(p.song.LengthMs(), 0);
    // What is heard may still be the pass before the song started over.
    if (p.song.loops && length > 0) return static_cast<std::int32_t>((ms % length + length) % length);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, length));
}

// Takes effect at once, also on the sound already queued.
bool SetVolume(Player& p, std::int32_t volume) {
    if (!p.ready || volume < 0 || volume > kFullVolume) return false;
    p.playback.volume = volume;
    if (p.playback.Running() && !p.paused) {
        p.playback.Halt();
        p.playback.Continue(p.song);
    }
    return true;
}

std::int32_t IsActive(Player& p) {
    if (!p.ready || p.song.module == nullptr) return BassActiveStopped;
    if (p.paused) return BassActivePaused;
    return p.playback.Running() && !p.playback.ended ? BassActivePlaying : BassActiveStopped;
}

// The thread is halted and goes on at once, as for the volume, so that it
// never renders while the song changes.
bool SetLoop(Player& p, std::int32_t loop) {
    if (!p.ready || p.song.module == nullptr) return false;
    bool going = p.playback.Running() && !p.paused && !p.playback.ended;
    p.playback.Halt();
    bool set = p.song.SetLoop(loop != 0);
    if (going) p.playback.Continue(p.song);
    return set;
}

// A song of its own, loaded without loop: the one playing is not touched,
// and no Init is needed.
std::int32_t LengthOf(std::int32_t mem, const char* file, std::int32_t offset, std::int32_t length) noexcept {
    try {
        Song song;
        if (!LoadFrom(song, mem, file, offset, length, 0)) return -1;
        return song.LengthMs();
    } catch (...) {
        return -1;
    }
}

}  // namespace

}  // namespace player

extern "C" {

PLAYER_EXPORT int BASSMOD_Init(std::int32_t device, std::int32_t freq, std::int32_t) {
    return player::Locked([&](player::Player& p) { return player::Init(p, device, freq); });
}

PLAYER_EXPORT int BASSMOD_Free(void) {
    return player::Locked([](player::Player& p) {
        p.Release();
        return true;
    });
}

PLAYER_EXPORT int BASSMOD_MusicLoad(std::int32_t mem, const char* file, std::int32_t offset, std::int32_t length,
                                    std::int32_t flags) {
    return player::Locked([&](player::Player& p) { return player::Load(p, mem, file, offset, length, flags); });
}

PLAYER_EXPORT int BASSMOD_MusicPlay(void) { return player::Locked(player::Play); }

PLAYER_EXPORT int BASSMOD_MusicFree(void) { return player::Locked(player::FreeMusic); }

PLAYER_EXPORT int BASSMOD_MusicPause(void) { return player::Locked(player::Pause); }

PLAYER_EXPORT int BASSMOD_MusicResume(void) { return player::Locked(player::Resume); }

PLAYER_EXPORT int BASSMOD_MusicSetPosition(std::int32_t ms) {
    return player::Locked([&](player::Player& p) { return player::SetPosition(p, ms); });
}

PLAYER_EXPORT std::int32_t BASSMOD_MusicGetPosition(void) { return player::LockedValue(player::GetPosition); }

PLAYER_EXPORT int BASSMOD_SetVolume(std::int32_t volume) {
    return player::Locked([&](player::Player& p) { return player::SetVolume(p, volume); });
}

PLAYER_EXPORT std::int32_t BASSMOD_GetVolume(void) {
    return player::LockedValue([](player::Player& p) { return p.ready ? p.playback.volume : -1; });
}

PLAYER_EXPORT std::int32_t BASSMOD_MusicIsActive(void) { return player::LockedValue(player::IsActive); }

PLAYER_EXPORT int BASSMOD_MusicSetLoop(std::int32_t loop) {
    return player::Locked([&](player::Player& p) { return player::SetLoop(p, loop); });
}

PLAYER_EXPORT std::int32_t BASSMOD_MusicGetLength(std::int32_t mem, const char* file, std::int32_t offset,
                                                  std::int32_t length) {
    return player::LengthOf(mem, file, offset, length);
}

}  // extern "C"
