// The entry points. They are called from the program's one thread; the
// lock keeps them whole against each other all the same, and the playback
// thread shares nothing with them but its stop signal.
#include "player/bassmod.h"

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

// Destroyed at exit also when the program ends without MusicFree or Free:
// playback, declared last, goes first and joins its thread, since a thread
// still joinable then would abort the process.
struct Player {
    std::mutex lock;
    bool ready = false;
    std::int32_t rate = 0;
    std::unique_ptr<AlsaOutput> output;  // null for the no-sound device
    Song song;
    Playback playback;

    void Release() {
        playback.Stop();
        song.Release();
        output.reset();
        ready = false;
    }
};

// Made at the first call, so that loading the library does no work.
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
    std::swap(p.song.module, fresh.module);
    return true;
}

bool Play(Player& p) {
    if (!p.ready || p.song.module == nullptr) return false;
    p.playback.Start(p.song, p.output.get(), p.rate);
    return true;
}

bool FreeMusic(Player& p) {
    p.playback.Stop();
    p.song.Release();
    return true;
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

PLAYER_EXPORT std::int32_t BASSMOD_MusicGetLength(std::int32_t mem, const char* file, std::int32_t offset,
                                                  std::int32_t length) {
    return player::LengthOf(mem, file, offset, length);
}

}  // extern "C"
