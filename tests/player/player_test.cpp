// The player library as the program uses it: loaded with dlopen, playing
// through real ALSA into a file (ALSA_CONFIG_PATH), in a child process per
// case.
#include <alsa/asoundlib.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "player/bassmod.h"
#include "player/render_settings.h"
#include "player/song.h"
#include "tests/player/harness.h"
#include "tests/support/player_render.h"

namespace player_test {
namespace {

// 44100 frames of 4 bytes: 176400 bytes of capture stand for one second of sound.
constexpr std::size_t kSecondBytes = kRate * kFrameBytes;
constexpr std::size_t kBlockBytes = player::kRenderFrames * kFrameBytes;
// Whole milliseconds, rounded down, so a limit built on it is no looser than the block's real
// length.
constexpr auto kBlockTime = std::chrono::milliseconds(player::kRenderFrames * 1000 / kRate);

using Clock = std::chrono::steady_clock;

// Rounded down to whole milliseconds: 60.9 ms counts as 60 and still meets a limit of 60. The
// steady clock keeps a change of the system time out of the result.
long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Gives each test a directory of its own with the modules and ALSA configurations in it. They are
// written before the test forks its child, and the child's capture lands in the same directory,
// where the test reads it after the child has ended.
class PlayerTest : public ::testing::Test {
protected:
    std::string dir;
    std::string capture;         // where ALSA's default PCM writes
    std::string capture_config;  // default PCM: file, over a null PCM
    std::string no_card_config;  // default PCM: a sound card that is not there
    // Holds the bytes of MelodyModule(), so a test can render the same module with Reference() and
    // compare the two.
    std::string melody;
    // Holds ShortModule(), whose single pass of 480 ms lets a test wait for several passes or for
    // the end of the song.
    std::string short_song;

    void SetUp() override {
        char name[] = "/tmp/player-test-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so `name` has to be a writable array.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        capture = dir + "/out.raw";
        capture_config = dir + "/capture.conf";
        no_card_config = dir + "/nocard.conf";
        melody = dir + "/melody.mod";
        short_song = dir + "/short.mod";
        test_support::WriteCaptureConfig(capture_config, capture);
        // Looks the card up by number, as the standard configuration does.
        std::ofstream(no_card_config) << "pcm.default { type hw card { @func card_inum card 0 } }\n";
        WriteFile(melody, MelodyModule());
        WriteFile(short_song, ShortModule());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

// Every child must end by itself with status 0, report no failure, and the
// library must not have printed anything.
void ExpectClean(const ChildOutcome& outcome) {
    // RunChild stores the signal number negated, so the minus sign turns -14 back into 14.
    EXPECT_TRUE(outcome.exited) << "child ended by signal " << -outcome.code;
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.stderr_text, "");
}

// One piece of a failure text, empty when all is well; the closing "; " lets pieces be appended
// one after another. Bodies use it in place of the EXPECT macros because they run in a fork, where
// a failed EXPECT would be recorded only in the child's copy of the test.
std::string Check(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

// Init on ALSA's default PCM, load `path` with `flags`, play.
std::string StartPlaying(Api& api, const std::string& path, std::int32_t flags) {
    // Each call needs the one before it, so the first failure ends the sequence and names the
    // step.
    if (!api.Init(-1, kRate, 0)) return "Init(-1) failed";
    if (!api.MusicLoad(0, path.c_str(), 0, 0, flags)) return "MusicLoad failed";
    if (!api.MusicPlay()) return "MusicPlay failed";
    return "";
}

// Returns an empty string so that a body can end with `failure + StopAll(api)`: the song is
// stopped and the device freed whether or not a check has failed before.
std::string StopAll(Api& api) {
    api.MusicFree();
    api.Free();
    return "";
}

int PeakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    // Widened to int first, since the absolute value of -32768 does not fit in 16 bits.
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// First index where `got` differs from `want`, or -1 when `want` is a prefix.
long FirstDifference(const std::vector<std::int16_t>& want, const std::vector<std::int16_t>& got) {
    // A capture that is too short counts as differing where it ends: 10 samples wanted and 6
    // received give 6, even if those 6 match. The check also keeps std::mismatch from reading past
    // the end of `got`.
    if (got.size() < want.size()) return static_cast<long>(got.size());
    auto diff = std::mismatch(want.begin(), want.end(), got.begin());
    return diff.first == want.end() ? -1 : diff.first - want.begin();
}

// The first `frames` stereo frames, two samples each, or the whole vector when it is shorter.
std::vector<std::int16_t> Head(const std::vector<std::int16_t>& samples, std::size_t frames) {
    return {samples.begin(), samples.begin() + std::min(samples.size(), frames * 2)};
}

// ---- Output matches libopenmpt's own render ----

struct Source {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::size_t junk_before;  // bytes around the module in the file or block
    std::size_t junk_after;
    // Chooses between MusicLoad's two forms: a pointer to the padded block with 1 as first
    // argument, or a path with 0.
    bool in_memory;
};

// googletest calls this to show the parameter; without it a failure would print the struct as raw
// bytes.
void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class PlayerSourceTest : public PlayerTest, public ::testing::WithParamInterface<Source> {};

TEST_P(PlayerSourceTest, FirstSecondsMatchLibopenmptRender) {
    const Source& source = GetParam();
    Bytes module = MelodyModule();
    // Filler on both sides that is no part of the module: a load that ignored the offset or the
    // length would take these bytes for music.
    Bytes padded(source.junk_before, 0x55);
    padded.insert(padded.end(), module.begin(), module.end());
    padded.insert(padded.end(), source.junk_after, 0xAA);
    std::string path = dir + "/padded.bin";
    WriteFile(path, padded);
    auto offset = static_cast<std::int32_t>(source.junk_before);
    // Without filler both offset and length are 0, which asks for the whole file. With filler the
    // module's exact size is passed, so FileRange asks for module.size() bytes from offset 100.
    bool ranged = source.junk_before + source.junk_after > 0;
    auto length = static_cast<std::int32_t>(ranged ? module.size() : 0);

    // The body runs in a forked copy of this process. It sees the local variables as they were at
    // the fork, but nothing it assigns to them comes back: only the returned string, the exit
    // status, stderr and the files it leaves do.
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        if (!api.Init(-1, kRate, 0)) return std::string("Init(-1) failed");
        // A block of memory has no size of its own to fall back on, so the length is passed in
        // this form in each case.
        int loaded = source.in_memory ? api.MusicLoad(1, reinterpret_cast<const char*>(padded.data()), offset,
                                                      static_cast<std::int32_t>(module.size()), kFlags)
                                      : api.MusicLoad(0, path.c_str(), offset, length, kFlags);
        if (!loaded) return std::string("MusicLoad failed");
        if (!api.MusicPlay()) return std::string("MusicPlay failed");
        // The capture may run past two seconds by the time the song is stopped; the comparison
        // below allows that, as the reference need only be a prefix of it.
        std::string failure = Check(WaitForSize(capture, 2 * kSecondBytes), "no 2 s of audio");
        return failure + StopAll(api);
    }));

    std::vector<std::int16_t> want = Reference(module, kFlags, 2 * kRate);
    std::vector<std::int16_t> got = ReadSamples(capture);
    // Two seconds of 44100 frames with two samples each, 176400 in all. A shorter reference would
    // let the prefix check pass on less sound than intended.
    ASSERT_EQ(want.size(), 2u * 2 * kRate);
    // Two silent streams would match as well, so the reference must be shown to hold real sound.
    EXPECT_GT(PeakOf(want), 4000) << "the test module renders nearly silent";
    EXPECT_EQ(FirstDifference(want, got), -1) << "captured " << got.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayerSourceTest,
                         ::testing::Values(Source{"WholeFile", 0, 0, false}, Source{"FileRange", 100, 50, false},
                                           Source{"MemoryBlock", 16, 16, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Stopping and starting again ----

TEST_F(PlayerTest, MusicFreeStopsOutputWithin60Ms) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, melody, kFlags);
        if (!failure.empty()) return failure;
        failure += Check(WaitForSize(capture, kSecondBytes / 2), "no audio");
        // Taken only after half a second of sound has come out, so the call is timed against a
        // song in full play.
        Clock::time_point asked = Clock::now();
        api.MusicFree();
        long took = MillisecondsSince(asked);
        failure += Check(took <= 60, "MusicFree took " + std::to_string(took) + " ms");
        // Read right after MusicFree has returned. A song still running would add about 52920
        // bytes in the 300 ms that follow, so a single byte more is a failure.
        std::size_t stopped = FileSize(capture);
        SleepMs(300);
        failure += Check(FileSize(capture) == stopped, "output went on after MusicFree");
        return failure + StopAll(api);
    }));
}

struct Restart {
    const char* name;
    // When false, MusicPlay is called on the song that is still playing and has to rewind it by
    // itself.
    bool free_and_load;  // MusicFree + MusicLoad before MusicPlay, as the program does
};

void PrintTo(const Restart& r, std::ostream* os) { *os << r.name; }

class PlayerRestartTest : public PlayerTest, public ::testing::WithParamInterface<Restart> {};

// Both starts write to one capture: first a piece of the song, then the song from its beginning.
// The child checks how soon sound comes after the restart, and the parent checks from the samples
// what was played.
TEST_P(PlayerRestartTest, StartsAgainFromTheBeginning) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, melody, kFlags);
        if (!failure.empty()) return failure;
        failure += Check(WaitForSize(capture, kSecondBytes / 2), "no audio");
        // The clock starts before the song is freed and loaded, so for FreeLoadPlay the stop, the
        // load and the first new block share a single block's time.
        Clock::time_point asked = Clock::now();
        if (GetParam().free_and_load) {
            api.MusicFree();
            failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "second MusicLoad failed");
        }
        std::size_t stopped = FileSize(capture);
        failure += Check(api.MusicPlay(), "second MusicPlay failed");
        // The new song's first block is out before a block's time has passed.
        failure += Check(WaitForSize(capture, stopped + kBlockBytes), "no audio after restart");
        // WaitForSize looks at the file in steps of 10 ms, so `took` can include one such step
        // after the block was already written.
        long took = MillisecondsSince(asked);
        failure += Check(took <= kBlockTime.count(), "the first block came after " + std::to_string(took) + " ms");
        // The parent searches for a full second of the song after the restart, so the child must
        // stay alive until that much has been captured.
        failure += Check(WaitForSize(capture, stopped + kSecondBytes), "no second of audio after restart");
        return failure + StopAll(api);
    }));

    // The capture is a piece of the song's start, then the song from its start.
    std::vector<std::int16_t> want = Reference(MelodyModule(), kFlags, 3 * kRate);
    std::vector<std::int16_t> got = ReadSamples(capture);
    std::vector<std::int16_t> start = Head(want, kRate);
    // The search begins one frame in. From index 0 it would find the first start itself if the
    // song had simply played on, and the test would pass without a restart.
    auto again = std::search(got.begin() + 2, got.end(), start.begin(), start.end());
    ASSERT_NE(again, got.end()) << "the song's first second does not come again";
    std::size_t first_part = static_cast<std::size_t>(again - got.begin());
    // `first_part` counts samples, so 44100 of them are half a second: the 88200 bytes the child
    // waited for before restarting.
    EXPECT_GE(first_part, static_cast<std::size_t>(kRate)) << "too little before the restart";
    // What came before the restart must be the song's start too. `first_part` is halved because
    // Head counts frames.
    EXPECT_EQ(FirstDifference(Head(want, first_part / 2), got), -1);
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayerRestartTest,
                         ::testing::Values(Restart{"FreeLoadPlay", true}, Restart{"PlayAgain", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- MusicLoad flags ----

struct FlagCase {
    std::int32_t flags;
    // What the table expects: true for the flags that contain the bit of value 4 (774, 4 and 6),
    // false for 770, 2 and 0.
    bool loops;
};

void PrintTo(const FlagCase& f, std::ostream* os) { *os << "flags " << f.flags; }

class PlayerFlagTest : public PlayerTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PlayerFlagTest, LoopAndRampBitsShapeTheOutput) {
    const FlagCase& c = GetParam();
    Bytes module = ShortModule();
    // With the loop bit cleared the render stops after one pass; the 60 seconds are only an upper
    // bound. Its size is the measure for the lengths below.
    std::vector<std::int16_t> once = Reference(module, c.flags & ~BassMusicLoop, 60 * kRate);
    ASSERT_LT(once.size(), 2u * kRate) << "the short module plays longer than 1 s";
    // Three passes of a looping song; exactly one pass and then silence of a
    // song that does not loop.
    std::size_t frames = c.loops ? 3 * once.size() / 2 : once.size() / 2;
    // `once` counts samples and `frames` counts frames. A pass of 21168 frames is 42336 samples,
    // so a looping case asks for 3 * 42336 / 2 = 63504 frames and the other cases for 21168.
    std::vector<std::int16_t> want = Reference(module, c.flags, frames);
    // Flipping the ramp bit must change the render. If it did not, a player that ignored the bit
    // would pass the comparison below.
    ASSERT_NE(Reference(module, c.flags ^ BassMusicRamp, frames), want) << "bit 2 makes no difference to this module";

    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, short_song, c.flags);
        if (!failure.empty()) return failure;
        failure += Check(WaitForSize(capture, frames * kFrameBytes), "not enough audio");
        SleepMs(300);  // a song that does not loop must add nothing more
        return failure + StopAll(api);
    }));

    std::vector<std::int16_t> got = ReadSamples(capture);
    // A looping song goes on until it is stopped, so the capture may be longer than the three
    // passes and only its start is compared. A song that ends must match in length as well: one
    // sample too many fails the test.
    if (c.loops) {
        EXPECT_EQ(FirstDifference(want, got), -1);
    } else {
        EXPECT_EQ(got, want);
    }
}

// 774 and 770, 6 and 2, and 4 and 0 differ in the loop bit alone; 6 and 4, and 2 and 0, differ in
// the ramp bit alone. A bit that was ignored or mixed up with the other therefore shows in some
// pair.
INSTANTIATE_TEST_SUITE_P(Flags, PlayerFlagTest,
                         ::testing::Values(FlagCase{774, true}, FlagCase{4, true}, FlagCase{6, true},
                                           FlagCase{770, false}, FlagCase{2, false}, FlagCase{0, false}),
                         [](const auto& info) { return "Flags" + std::to_string(info.param.flags); });

// ---- The end of a song, and looping switched while it plays ----

// Polls IsActive until it gives want; false after 15 s.
bool WaitForState(Api& api, std::int32_t want) {
    for (int waited = 0; waited < 15000; waited += 10) {
        if (api.MusicIsActive() == want) return true;
        SleepMs(10);
    }
    return false;
}

TEST_F(PlayerTest, IsActiveFollowsASongToItsEnd) {
    const std::size_t once = Reference(ShortModule(), 770, 60 * kRate).size() * 2;
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = Check(api.MusicIsActive() == BassActiveStopped, "active before Init");
        failure += Check(api.Init(-1, kRate, 0), "Init failed");
        failure += Check(api.MusicLoad(0, short_song.c_str(), 0, 0, 770), "MusicLoad failed");
        failure += Check(api.MusicIsActive() == BassActiveStopped, "active before MusicPlay");
        failure += Check(api.MusicPlay(), "MusicPlay failed");
        failure += Check(api.MusicIsActive() == BassActivePlaying, "not playing after MusicPlay");
        failure += Check(api.MusicPause() && api.MusicIsActive() == BassActivePaused, "not paused");
        failure += Check(api.MusicResume() && api.MusicIsActive() == BassActivePlaying, "not playing on");
        failure += Check(WaitForState(api, BassActiveStopped), "the song never ends");
        failure += Check(FileSize(capture) == once, "the end came before the whole song was out");
        failure += Check(api.MusicPlay() && api.MusicIsActive() == BassActivePlaying, "no second start");
        api.MusicFree();
        failure += Check(api.MusicIsActive() == BassActiveStopped, "active after MusicFree");
        return failure + StopAll(api);
    }));
}

struct LoopSwitch {
    const char* name;
    std::int32_t load_flags;
    std::int32_t loop;
};

void PrintTo(const LoopSwitch& c, std::ostream* os) { *os << c.name; }

class PlayerLoopSwitchTest : public PlayerTest, public ::testing::WithParamInterface<LoopSwitch> {};

// Switched a second into the first pass (of 7.7 s): a song loaded looping
// then ends after it, one loaded without loop plays on; either way not a
// frame is lost.
TEST_P(PlayerLoopSwitchTest, TakesEffectFromThePassPlaying) {
    const LoopSwitch& c = GetParam();
    const std::size_t pass = Reference(MelodyModule(), 770, 60 * kRate).size() / 2;
    const std::size_t frames = c.loop != 0 ? pass + kRate : pass;
    const std::vector<std::int16_t> want = Reference(MelodyModule(), c.loop != 0 ? 774 : 770, frames);
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, melody, c.load_flags);
        if (!failure.empty()) return failure;
        SleepMs(1000);
        failure += Check(api.MusicSetLoop(c.loop), "MusicSetLoop failed");
        if (c.loop != 0) {
            failure += Check(WaitForSize(capture, frames * kFrameBytes), "not enough audio");
            failure += Check(api.MusicIsActive() == BassActivePlaying, "a looping song stopped");
        } else {
            failure += Check(WaitForState(api, BassActiveStopped), "the song never ends");
        }
        return failure + StopAll(api);
    }));
    const std::vector<std::int16_t> got = ReadSamples(capture);
    if (c.loop != 0)
        EXPECT_EQ(FirstDifference(want, got), -1);
    else
        EXPECT_TRUE(got == want) << got.size() / 2 << " frames heard, one pass is " << want.size() / 2;
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayerLoopSwitchTest,
                         ::testing::Values(LoopSwitch{"LoopingToOnce", 774, 0}, LoopSwitch{"OnceToLooping", 770, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bad input ----

TEST_F(PlayerTest, BadModulesAreRefusedAndLeaveThePlayerUsable) {
    Bytes module = MelodyModule();
    WriteFile(dir + "/empty.mod", {});
    WriteFile(dir + "/text.mod", Bytes{'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'});
    // The signature of a 31-sample MOD stands at byte 1080, far beyond these 100 bytes.
    WriteFile(dir + "/header.mod", Bytes(module.begin(), module.begin() + 100));
    Bytes noise(65536);
    // A fixed pattern, the same on each run: multiplied, shifted, then cut to the low 8 bits.
    // Index 1 gives 7919 >> 3 = 989, which is stored as 221.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>(i * 7919 >> 3);
    WriteFile(dir + "/noise.mod", noise);
    auto size = static_cast<std::int32_t>(module.size());
    struct Bad {
        const char* name;
        std::string path;
        std::int32_t offset;
        std::int32_t length;
    };
    // In the rows that use `melody` the file is good and only the range is wrong: an offset equal
    // to the size leaves no byte to read, -1 lies before the start, and a length of size + 1 asks
    // for one byte too many.
    const std::vector<Bad> cases = {
        {"missing file", dir + "/none.mod", 0, 0},    {"empty file", dir + "/empty.mod", 0, 0},
        {"text file", dir + "/text.mod", 0, 0},       {"cut-off header", dir + "/header.mod", 0, 0},
        {"noise", dir + "/noise.mod", 0, 0},          {"directory", dir, 0, 0},
        {"offset at the end", melody, size, 0},       {"negative offset", melody, -1, 0},
        {"length past the end", melody, 0, size + 1},
    };

    ExpectClean(RunChild(capture_config, [&](Api& api) {
        // The no-sound device is enough here, since the test looks at return values and not at
        // samples.
        std::string failure = Check(api.Init(-2, kRate, 0), "Init(-2) failed");
        for (const Bad& bad : cases) {
            failure += Check(!api.MusicLoad(0, bad.path.c_str(), bad.offset, bad.length, kFlags),
                             std::string("loaded: ") + bad.name);
            // A refused load must leave nothing that MusicPlay would accept, so the play is tried
            // after each bad input and not just once at the end.
            failure += Check(!api.MusicPlay(), std::string("played after: ") + bad.name);
        }
        failure += Check(!api.MusicLoad(0, nullptr, 0, 0, kFlags), "loaded a null path");
        // The bytes refused as a file must be refused as a block of memory too.
        failure += Check(!api.MusicLoad(1, reinterpret_cast<const char*>(noise.data()), 0,
                                        static_cast<std::int32_t>(noise.size()), kFlags),
                         "loaded noise from memory");
        // Still under the one Init from above: the refusals must not have used up or damaged the
        // player's state.
        failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "good file refused after bad ones");
        failure += Check(api.MusicPlay(), "good file does not play");
        return failure + StopAll(api);
    }));
}

// ---- The length of a module ----

TEST_F(PlayerTest, MusicGetLengthGivesOnePassInMillisecondsOrMinusOne) {
    Bytes module = MelodyModule();
    // One padded copy serves two cases: written to a file it tests a range of a file, and through
    // `block` a range of memory.
    Bytes padded(100, 0x55);
    padded.insert(padded.end(), module.begin(), module.end());
    padded.insert(padded.end(), 50, 0xAA);
    std::string padded_path = dir + "/padded.bin";
    WriteFile(padded_path, padded);
    std::string text_path = dir + "/text.mod";
    WriteFile(text_path, Bytes{'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'});
    auto size = static_cast<std::int32_t>(module.size());
    // Points into `padded`, which therefore must not be changed or destroyed while the cases are
    // in use.
    const char* block = reinterpret_cast<const char*>(padded.data());
    struct Case {
        const char* name;
        std::int32_t mem;
        const char* file;
        std::int32_t offset;
        std::int32_t length;
        // A tick lasts 2500 / 125 = 20 ms and a row has 6 ticks, hence 120 ms. 64 rows make 7680
        // ms, and the short module's 4 rows make 480 ms.
        std::int32_t want;  // 64 rows at speed 6, tempo 125: 120 ms a row
    };
    // A length of 0 means the whole file for a path but an empty block for memory, so the same 0
    // gives 7680 in the first row and -1 for the empty memory block. The block cut short starts at
    // the right byte but ends after 200.
    const std::vector<Case> cases = {
        {"whole file", 0, melody.c_str(), 0, 0, 7680},
        {"four rows and a break", 0, short_song.c_str(), 0, 0, 480},
        {"range of a file", 0, padded_path.c_str(), 100, size, 7680},
        {"memory block", 1, block, 100, size, 7680},
        {"missing file", 0, "/nonexistent/none.mod", 0, 0, -1},
        {"text file", 0, text_path.c_str(), 0, 0, -1},
        {"directory", 0, dir.c_str(), 0, 0, -1},
        {"null path", 0, nullptr, 0, 0, -1},
        {"negative offset", 0, melody.c_str(), -1, 0, -1},
        {"empty memory block", 1, block, 100, 0, -1},
        {"memory block cut short", 1, block, 100, 200, -1},
    };
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure;
        // Asked before Init, as well as while another song plays.
        for (bool playing : {false, true}) {
            // The first round runs before any Init, so the length must be available without a
            // device. Only the second round starts a song, and it must give the same answers.
            if (playing) failure += StartPlaying(api, melody, kFlags);
            for (const Case& c : cases) {
                std::int32_t got = api.MusicGetLength(c.mem, c.file, c.offset, c.length);
                failure += Check(got == c.want, std::string(c.name) + (playing ? " (playing)" : "") + ": got " +
                                                    std::to_string(got) + " ms");
            }
        }
        return failure + StopAll(api);
    }));
}

TEST_F(PlayerTest, MusicGetLengthLeavesThePlayingSongAlone) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, melody, kFlags);
        if (!failure.empty()) return failure;
        // The queries name another module than the one playing, so a query that replaced, moved or
        // restarted the current song would show in the samples compared below.
        for (int i = 0; i < 20; ++i) api.MusicGetLength(0, short_song.c_str(), 0, 0);
        failure += Check(WaitForSize(capture, 2 * kSecondBytes), "no 2 s of audio");
        return failure + StopAll(api);
    }));
    std::vector<std::int16_t> want = Reference(MelodyModule(), kFlags, 2 * kRate);
    EXPECT_EQ(FirstDifference(want, ReadSamples(capture)), -1);
}

// ---- What must not be read ----

// `head`, then a hole up to `size` bytes: a big file that takes no disk space.
void WriteSparse(const std::string& path, const Bytes& head, std::int64_t size) {
    WriteFile(path, head);
    // truncate lengthens a file as well: the bytes after `head` read as zeros.
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
}

// Covers inputs that must be turned away before their content is read. Each is tried in one child
// under one Init, and a good file has to load and play at the end.
TEST_F(PlayerTest, NoRegularFileAndNoFileOverTheLimitIsReadAndEachIsRefusedAtOnce) {
    Bytes module = MelodyModule();
    std::string fifo = dir + "/fifo.mod";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // loader caught by that would hang until the child's alarm ends it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string huge = dir + "/huge.mod";
    // The shift is done in 64 bits: 3221225472 is more than a 32-bit int can hold.
    WriteSparse(huge, {}, std::int64_t{3} << 30);
    std::string over = dir + "/over.mod";
    // One byte over the limit, next to a file of exactly the limit below, so the pair pins down on
    // which side of the comparison the limit itself falls.
    WriteSparse(over, module, player::kMaxModuleBytes + 1);
    std::string at = dir + "/at.mod";
    WriteSparse(at, module, player::kMaxModuleBytes);
    struct Case {
        const char* name;
        std::string path;
        std::int32_t length;  // 0: the whole file
        bool loads;
    };
    // over.mod appears twice: refused as a whole, accepted when only the module's range is asked
    // for. The limit thus has to be applied to the bytes to be read and not to the size of the
    // file.
    const std::vector<Case> cases = {
        {"FIFO without a writer", fifo, 0, false},
        {"directory", dir, 0, false},
        {"device", "/dev/zero", 0, false},
        {"3 GB sparse file", huge, 0, false},
        {"module padded past the limit", over, 0, false},
        {"module padded up to the limit", at, 0, true},
        {"the module's range of a file past the limit", over, static_cast<std::int32_t>(module.size()), true},
    };

    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = Check(api.Init(-2, kRate, 0), "Init(-2) failed");
        for (const Case& c : cases) {
            Clock::time_point start = Clock::now();
            bool loaded = api.MusicLoad(0, c.path.c_str(), 0, c.length, kFlags) != 0;
            long took = MillisecondsSince(start);
            // The text names what happened, not what was expected: "loaded: directory" means that
            // the directory should have been refused.
            failure += Check(loaded == c.loads, std::string(loaded ? "loaded: " : "refused: ") + c.name);
            // Only refusals are timed. The module padded up to the limit has to load, and that may
            // take longer; a refusal that takes longer than 100 ms suggests that content was read
            // first.
            if (!c.loads) failure += Check(took <= 100, std::string(c.name) + " took " + std::to_string(took) + " ms");
        }
        failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "good file refused after the others");
        failure += Check(api.MusicPlay(), "good file does not play");
        return failure + StopAll(api);
    }));
}

// ---- The block size ----

// Reads of 1024 frames, the size the player read in before: their sound is
// what a bigger block is measured against, since with volume ramping
// libopenmpt's output depends on how the reads are cut.
constexpr std::size_t kReferenceBlockFrames = 1024;

// Renders with a fresh Song on each call, so two calls with different block sizes start from the
// same state and differ in nothing but how the reads are cut.
std::vector<std::int16_t> RenderInBlocks(const Bytes& module, std::size_t block, std::size_t frames) {
    player::Song song;
    if (!song.Load(module.data(), module.size(), kFlags)) return {};
    std::vector<std::int16_t> out(frames * 2);
    std::size_t done = 0;
    while (done < frames) {
        // The last read is cut to what is left: 2646000 frames in blocks of 1024 are 2583 full
        // reads and one of 1008. `done` counts frames, hence the doubled index into the samples.
        std::size_t got = song.Render(kRate, &out[done * 2], std::min(block, frames - done));
        // No frames means that the song has ended; without the break the loop would go on forever.
        if (got == 0) break;
        done += got;
    }
    // Drops the part that was not filled, so the caller can tell from the size that the song ended
    // early.
    out.resize(done * 2);
    return out;
}

Bytes ReadModule(const std::string& name) {
    // The empty name stands for the module the tests generate; other names are files in
    // RESOURCE_DIR.
    if (name.empty()) return MelodyModule();
    std::ifstream in(std::string(RESOURCE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Not built on PlayerTest: it renders with player::Song in this process and needs no child, ALSA
// configuration or temporary directory.
class PlayerBlockTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PlayerBlockTest, NoSampleMovesByMoreThanOneLsbAgainstSmallReads) {
    constexpr std::size_t kFrames = 60 * kRate;
    Bytes module = ReadModule(GetParam());
    std::vector<std::int16_t> want = RenderInBlocks(module, kReferenceBlockFrames, kFrames);
    std::vector<std::int16_t> got = RenderInBlocks(module, player::kRenderFrames, kFrames);
    // kFlags has the loop bit set, so a module shorter than a minute starts over and still fills
    // it. A file that cannot be loaded gives an empty vector and stops the test here.
    ASSERT_EQ(want.size(), 2 * kFrames) << "the module does not render a minute";
    ASSERT_EQ(got.size(), want.size());
    EXPECT_GT(PeakOf(want), 4000) << "the module renders nearly silent";
    int worst = 0;
    // The subtraction is done in int, so even the largest possible difference of two 16-bit
    // samples, 65535, does not overflow.
    for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Modules, PlayerBlockTest,
                         ::testing::Values("", "music1.mod", "music2.mod", "music3.mod", "music4.it", "music5.it"),
                         [](const auto& info) {
                             // googletest accepts only letters, digits and underscores in a test
                             // name. The empty parameter therefore gets a name of its own, and
                             // music1.mod becomes music1_mod.
                             std::string name = info.param.empty() ? "TestModule" : info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// ---- Devices and the life cycle ----

struct DeviceCase {
    const char* name;
    // -1 is ALSA's default PCM and -2 the device without sound; the table expects other numbers to
    // be refused.
    std::int32_t device;
    std::int32_t rate;
    bool capture_config;  // else a configuration without a usable card
    // The result expected of Init. Loading and playing are tried only if Init succeeds.
    bool works;
};

void PrintTo(const DeviceCase& d, std::ostream* os) { *os << d.name; }

class PlayerDeviceTest : public PlayerTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(PlayerDeviceTest, InitAcceptsOnlyTheTwoDevices) {
    const DeviceCase& c = GetParam();
    ExpectClean(RunChild(c.capture_config ? capture_config : no_card_config, [&](Api& api) {
        // When Init fails there is nothing to stop, so the body ends here: with an empty text if
        // the failure was expected, else with "Init failed".
        if (!api.Init(c.device, c.rate, 0)) return Check(!c.works, "Init failed");
        std::string failure = Check(c.works, "Init succeeded");
        failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "MusicLoad failed");
        failure += Check(api.MusicPlay(), "MusicPlay failed");
        // Gives the playback time to run, so that a no-sound device that did write audio would be
        // caught by the check for the capture file below.
        SleepMs(200);
        return failure + StopAll(api);
    }));
    // NoSoundBesideCapture is the case that counts here: a working capture configuration is in
    // place, so a missing file shows that nothing was sent to it.
    if (c.device == -2) {
        EXPECT_FALSE(std::filesystem::exists(capture)) << "no-sound device wrote audio";
    }
}

// RateZero and RateNegative use valid devices, so it is the rate that must get them refused.
// DefaultWithoutCard and NoSoundWithoutCard share a configuration and show that only the default
// output needs a card.
INSTANTIATE_TEST_SUITE_P(Devices, PlayerDeviceTest,
                         ::testing::Values(DeviceCase{"DefaultOutput", -1, kRate, true, true},
                                           DeviceCase{"NoSoundWithoutCard", -2, kRate, false, true},
                                           DeviceCase{"NoSoundBesideCapture", -2, kRate, true, true},
                                           DeviceCase{"DefaultWithoutCard", -1, kRate, false, false},
                                           DeviceCase{"DeviceZero", 0, kRate, true, false},
                                           DeviceCase{"DeviceOne", 1, kRate, true, false},
                                           DeviceCase{"DeviceMinusThree", -3, kRate, true, false},
                                           DeviceCase{"RateZero", -1, 0, true, false},
                                           DeviceCase{"RateNegative", -2, -44100, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, CallsOutOfOrderFailCleanly) {
    struct Step {
        const char* name;
        std::function<int(Api&)> call;
        // Whether the call should return something other than 0; the exact value is not compared.
        bool nonzero;
    };
    std::string path = melody;
    // Captures its own copy of the path, so the steps can hold copies of this function without
    // referring to a local variable.
    auto load = [path](Api& api) { return api.MusicLoad(0, path.c_str(), 0, 0, kFlags); };
    // The order matters: each step meets the state left by those before it, from no device through
    // loaded, playing and freed to a second Init. MusicFree and Free succeed with nothing to free,
    // while a second Init is refused until Free has been called.
    const std::vector<Step> steps = {
        {"MusicLoad before Init", load, false},
        {"MusicPlay before Init", [](Api& api) { return api.MusicPlay(); }, false},
        {"MusicFree before Init", [](Api& api) { return api.MusicFree(); }, true},
        {"Free before Init", [](Api& api) { return api.Free(); }, true},
        {"Init", [](Api& api) { return api.Init(-1, kRate, 0); }, true},
        {"second Init", [](Api& api) { return api.Init(-1, kRate, 0); }, false},
        {"second Init, no sound", [](Api& api) { return api.Init(-2, kRate, 0); }, false},
        {"MusicPlay with nothing loaded", [](Api& api) { return api.MusicPlay(); }, false},
        {"MusicFree with nothing loaded", [](Api& api) { return api.MusicFree(); }, true},
        {"MusicLoad", load, true},
        {"MusicLoad over a loaded song", load, true},
        {"MusicPlay", [](Api& api) { return api.MusicPlay(); }, true},
        {"Free while playing", [](Api& api) { return api.Free(); }, true},
        {"MusicPlay after Free", [](Api& api) { return api.MusicPlay(); }, false},
        {"Free again", [](Api& api) { return api.Free(); }, true},
        {"Init after Free", [](Api& api) { return api.Init(-1, kRate, 0); }, true},
        {"MusicLoad after new Init", load, true},
        {"MusicPlay after new Init", [](Api& api) { return api.MusicPlay(); }, true},
    };
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure;
        // Runs on after a wrong result, so the text names each step that went wrong; a late one
        // may merely follow from an earlier one.
        for (const Step& step : steps)
            failure += Check((step.call(api) != 0) == step.nonzero, std::string("wrong result: ") + step.name);
        return failure + StopAll(api);
    }));
}

// ---- Silence when there is no sound card ----

TEST_F(PlayerTest, NoCardConfigMakesAlsaComplain) {
    // Without this the silence test below would prove nothing.
    ChildOutcome outcome = RunChild(no_card_config, [](Api&) {
        snd_pcm_t* pcm = nullptr;
        // Opens ALSA directly and not through the player, so that ALSA's own error output reaches
        // the child's stderr.
        bool opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) == 0;
        return Check(!opened, "a card opened");
    });
    // ExpectClean would not do here, since it demands an empty stderr and this test needs ALSA's
    // message there.
    EXPECT_EQ(outcome.failure, "");
    EXPECT_NE(outcome.stderr_text.find("ALSA lib"), std::string::npos) << outcome.stderr_text;
}

// Rests on ExpectClean's check of stderr: under the same configuration ALSA prints an error when
// it is opened directly, so an empty stderr means that the library kept it quiet.
TEST_F(PlayerTest, NoCardFailsSilentlyAndFallsBackToNoSound) {
    ExpectClean(RunChild(no_card_config, [&](Api& api) {
        std::string failure = Check(!api.Init(-1, kRate, 0), "Init(-1) succeeded without a card");
        // A failed Init must not count as a first one, or this call would be refused like a second
        // Init.
        failure += Check(api.Init(-2, kRate, 0), "Init(-2) failed after it");
        failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "MusicLoad failed");
        failure += Check(api.MusicPlay(), "MusicPlay failed");
        return failure + StopAll(api);
    }));
}

// ---- The playback thread ----

std::vector<int> OtherThreads() {
    std::vector<int> tids;
    // Linux keeps one directory per thread of the process here, named after the thread's id.
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        int tid = std::atoi(entry->d_name);
        // "." and ".." turn into 0 and are skipped. The main thread's id equals the process id, so
        // what remains are threads started later.
        if (tid > 0 && tid != getpid()) tids.push_back(tid);
    }
    closedir(tasks);
    return tids;
}

// True when the thread blocks every signal the program could be sent.
bool BlocksSignals(int tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    // Stays 0 if no SigBlk line is found, which makes the function report unblocked signals
    // instead of passing.
    unsigned long long blocked = 0;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    // SigBlk is a hexadecimal mask with signal n at bit n - 1: SIGINT, 2, is 0x2 and SIGTERM, 15,
    // is 0x4000.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD, SIGCONT, SIGTSTP,
                    SIGWINCH, SIGIO})
        if (!(blocked & (1ull << (sig - 1)))) return false;
    return true;
}

class PlayerThreadTest : public PlayerTest, public ::testing::WithParamInterface<std::int32_t> {};

// Counts the threads after each call of the life cycle, on both devices: none until MusicPlay, one
// while playing, none again once MusicFree has returned.
TEST_P(PlayerThreadTest, OneThreadWithSignalsBlockedOnlyWhilePlaying) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = Check(OtherThreads().empty(), "threads after dlopen");
        failure += Check(api.Init(GetParam(), kRate, 0), "Init failed");
        failure += Check(OtherThreads().empty(), "threads after Init");
        failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "MusicLoad failed");
        failure += Check(api.MusicPlay(), "MusicPlay failed");
        std::vector<int> threads = OtherThreads();
        failure += Check(threads.size() == 1, std::to_string(threads.size()) + " threads while playing");
        // A signal sent to the process may go to any thread that does not block it. With these
        // blocked in the playback thread, they are left to the program's own thread.
        for (int tid : threads) failure += Check(BlocksSignals(tid), "a thread takes signals");
        api.MusicFree();
        // Checked without a pause, so MusicFree has to wait for its thread to end and not merely
        // ask it to.
        failure += Check(OtherThreads().empty(), "thread left after MusicFree");
        return failure + StopAll(api);
    }));
}

TEST_P(PlayerThreadTest, ProgramMayEndWhilePlaying) {
    // The child ends with exit(0) while the song plays, without MusicFree or Free.
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        if (!api.Init(GetParam(), kRate, 0)) return std::string("Init failed");
        std::string failure = Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "MusicLoad failed");
        failure += Check(api.MusicPlay(), "MusicPlay failed");
        // Lets the song get going, so that exit(0) and the library's teardown meet a running
        // playback thread. A crash would show as a signal, and a hang would be ended by the
        // child's alarm.
        SleepMs(100);
        return failure;
    }));
}

INSTANTIATE_TEST_SUITE_P(Devices, PlayerThreadTest, ::testing::Values(-1, -2),
                         [](const auto& info) { return info.param == -1 ? "Default" : "NoSound"; });

// ---- Pause, seek and volume ----

std::size_t FramesIn(const std::string& path) { return FileSize(path) / kFrameBytes; }

// The child's counts reach the test through a file: the child is a fork.
void Note(const std::string& path, std::size_t value) { std::ofstream(path) << value; }
std::size_t Noted(const std::string& path) {
    // Stays 0 if the child failed before it wrote its note, because reading from a missing file
    // leaves the value alone.
    std::size_t value = 0;
    std::ifstream(path) >> value;
    return value;
}

// The child checks timing, position and return values around the pause. The parent then compares
// the whole capture with an unbroken render, where a frame lost or repeated at the pause would
// shift all that follows.
TEST_F(PlayerTest, PauseSilencesWithin50MsAndResumeGoesOnFromTheSameFrame) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, melody, kFlags);
        if (!failure.empty()) return failure;
        failure += Check(!api.MusicResume(), "resumed a song that was not paused");
        failure += Check(WaitForSize(capture, kSecondBytes), "no audio");
        Clock::time_point asked = Clock::now();
        failure += Check(api.MusicPause(), "MusicPause failed");
        long took = MillisecondsSince(asked);
        failure += Check(took <= 50, "MusicPause took " + std::to_string(took) + " ms");
        // Taken once MusicPause has returned, so later growth of the file means that the pause did
        // not hold.
        std::size_t paused_at = FramesIn(capture);
        Note(dir + "/paused_at", paused_at);
        std::int32_t position = api.MusicGetPosition();
        SleepMs(300);
        failure += Check(FramesIn(capture) == paused_at, "output went on while paused");
        failure += Check(api.MusicGetPosition() == position, "the position moved while paused");
        // Frames written, turned into song time: 44100 frames are 1000 ms. The reported position
        // may differ from it by 50 ms.
        auto heard_ms = static_cast<long>(paused_at * 1000 / kRate);
        failure += Check(std::abs(position - heard_ms) <= 50,
                         "position " + std::to_string(position) + " ms, heard " + std::to_string(heard_ms) + " ms");
        // Pausing twice is accepted, but resuming twice is not: the second resume finds nothing
        // paused.
        failure += Check(api.MusicPause(), "a second MusicPause failed");
        failure += Check(api.MusicResume(), "MusicResume failed");
        failure += Check(!api.MusicResume(), "resumed twice");
        failure += Check(WaitForSize(capture, 3 * kSecondBytes), "no audio after resume");
        return failure + StopAll(api);
    }));
    std::size_t paused_at = Noted(dir + "/paused_at");
    // Sample for sample the song as if never paused.
    std::vector<std::int16_t> want = Reference(MelodyModule(), kFlags, 3 * kRate);
    // The child waited for a second of sound first, so fewer frames mean that it failed early or
    // left no note.
    EXPECT_GE(paused_at, static_cast<std::size_t>(kRate));
    EXPECT_EQ(FirstDifference(want, ReadSamples(capture)), -1);
}

TEST_F(PlayerTest, PauseAndResumeWithoutASongOrOnTheNoSoundDevice) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = Check(!api.MusicPause(), "paused before Init");
        failure += Check(api.Init(-2, kRate, 0), "Init(-2) failed");
        failure += Check(!api.MusicPause(), "paused with no song");
        failure += Check(api.MusicGetPosition() == -1, "a position with no song");
        failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags), "MusicLoad failed");
        failure += Check(!api.MusicPause(), "paused a song not yet playing");
        failure += Check(api.MusicPlay(), "MusicPlay failed");
        // This device leaves no capture to measure, so the position is held against elapsed time:
        // 500 ms, with 250 ms to either side for a busy machine.
        SleepMs(500);
        failure += Check(api.MusicPause(), "MusicPause failed");
        std::int32_t paused = api.MusicGetPosition();
        failure += Check(paused >= 250 && paused <= 750, "position after 0.5 s: " + std::to_string(paused));
        SleepMs(300);
        failure += Check(api.MusicGetPosition() == paused, "the position moved while paused");
        failure += Check(api.MusicResume(), "MusicResume failed");
        SleepMs(500);
        std::int32_t resumed = api.MusicGetPosition();
        failure += Check(resumed >= paused + 250 && resumed <= paused + 750,
                         "position 0.5 s after resume: " + std::to_string(resumed));
        api.MusicFree();
        // After MusicFree the player must answer as it did before a song was loaded: no resume,
        // and position -1.
        failure += Check(!api.MusicResume() && api.MusicGetPosition() == -1, "a freed song still answers");
        return failure + StopAll(api);
    }));
}

// Frames from `from` on until the first loud sample.
long FramesUntilSound(const std::vector<std::int16_t>& samples, std::size_t from) {
    // `from` is in frames and `i` in samples. Halving `i` gives the frame whichever channel is
    // loud first: index 2001 with `from` 900 gives 100.
    for (std::size_t i = from * 2; i < samples.size(); ++i)
        if (std::abs(static_cast<int>(samples[i])) > 500) return static_cast<long>(i / 2 - from);
    return -1;
}

struct Seek {
    const char* name;
    std::int32_t target_ms;
    long burst_after_ms;  // the burst is struck 3840 ms into each pass of 7680 ms
};

void PrintTo(const Seek& s, std::ostream* os) { *os << s.name; }

class PlayerSeekTest : public PlayerTest, public ::testing::WithParamInterface<Seek> {};

TEST_P(PlayerSeekTest, LandsWithinOneRow) {
    // The length of a row in MarkerModule's 7680 ms pass of 64 rows, used as the tolerance for
    // both the position and the burst.
    constexpr long kRowMs = 120;
    const Seek& seek = GetParam();
    std::string marker = dir + "/marker.mod";
    WriteFile(marker, MarkerModule());
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, marker, kFlags);
        if (!failure.empty()) return failure;
        // A quarter of a second ends long before the burst at 3840 ms, so nothing loud should be
        // in the capture before the seek.
        failure += Check(WaitForSize(capture, kSecondBytes / 4), "no audio");
        // Paused, so that the capture shows where the seek took effect.
        failure += Check(api.MusicPause(), "MusicPause failed");
        std::size_t seeked_at = FramesIn(capture);
        Note(dir + "/seeked_at", seeked_at);
        failure += Check(api.MusicSetPosition(seek.target_ms), "MusicSetPosition failed");
        failure += Check(FramesIn(capture) == seeked_at, "a paused seek made sound");
        std::int32_t position = api.MusicGetPosition();
        // Positions count within one pass, so the target is reduced first: 10980 % 7680 is 3300.
        failure += Check(std::abs(position - seek.target_ms % 7680) <= kRowMs,
                         "position after the seek: " + std::to_string(position));
        failure += Check(api.MusicResume(), "MusicResume failed");
        // One second after the seek is enough for the latest burst expected, 840 ms plus a row of
        // 120 ms.
        failure += Check(WaitForSize(capture, (seeked_at + kRate) * kFrameBytes), "no audio after the seek");
        return failure + StopAll(api);
    }));
    std::size_t seeked_at = Noted(dir + "/seeked_at");
    std::vector<std::int16_t> got = ReadSamples(capture);
    // Also fails when no burst was captured at all, because FramesUntilSound then returns -1.
    EXPECT_GE(FramesUntilSound(got, 0), static_cast<long>(seeked_at)) << "sound before the seek";
    long heard_ms = FramesUntilSound(got, seeked_at) * 1000 / kRate;
    EXPECT_NEAR(heard_ms, seek.burst_after_ms, kRowMs) << "burst " << heard_ms << " ms after the seek";
}

// The delays are the burst's time less the target: 3840 - 3000 = 840 and 3840 - 3600 = 240. The
// last target wraps to 3300, which leaves 540.
INSTANTIATE_TEST_SUITE_P(Targets, PlayerSeekTest,
                         ::testing::Values(Seek{"Forward", 3000, 840}, Seek{"JustBefore", 3600, 240},
                                           Seek{"PastTheEndWraps", 7680 + 3300, 540}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, SeekWhilePlayingAndBadTargets) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = Check(!api.MusicSetPosition(0), "seek before Init");
        failure += StartPlaying(api, melody, kFlags);
        if (!failure.empty()) return failure;
        failure += Check(WaitForSize(capture, kSecondBytes / 2), "no audio");
        failure += Check(!api.MusicSetPosition(-1), "seek to a negative time");
        failure += Check(api.MusicSetPosition(5000), "MusicSetPosition failed");
        std::int32_t position = api.MusicGetPosition();
        // One row of 120 ms is allowed below the target. Above it there are 200 ms, since the song
        // plays on between the seek and the query.
        failure += Check(position >= 4880 && position <= 5200, "position after the seek: " + std::to_string(position));
        SleepMs(400);
        position = api.MusicGetPosition();
        // 5000 ms and 400 ms of play should give about 5400, with 200 ms allowed to either side.
        failure += Check(position >= 5200 && position <= 5600, "position 0.4 s on: " + std::to_string(position));
        return failure + StopAll(api);
    }));
}

std::vector<std::int16_t> Scaled(const std::vector<std::int16_t>& samples, int percent) {
    std::vector<std::int16_t> out;
    // Halves are rounded away from zero: 5 at 50 % is 2.5 and becomes 3, and -5 becomes -3. The
    // tests compare exactly, so the player's own scaling must round the same way.
    for (std::int16_t s : samples) out.push_back(static_cast<std::int16_t>(std::lround(s * percent / 100.0)));
    return out;
}

class PlayerVolumeTest : public PlayerTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlayerVolumeTest, ScalesTheOutput) {
    const int volume = GetParam();
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = Check(api.GetVolume() == -1, "a volume before Init");
        failure += Check(!api.SetVolume(50), "volume set before Init");
        failure += Check(api.Init(-1, kRate, 0), "Init failed");
        failure += Check(api.GetVolume() == 100, "Init does not start at full volume");
        failure += Check(!api.SetVolume(-1) && !api.SetVolume(101), "a volume out of range taken");
        // Set before the song is loaded, so the capture must be scaled from its first frame and
        // the volume must outlast MusicLoad and MusicPlay.
        failure += Check(api.SetVolume(volume) && api.GetVolume() == volume, "SetVolume failed");
        failure += Check(api.MusicLoad(0, melody.c_str(), 0, 0, kFlags) && api.MusicPlay(), "no play");
        // At volume 0 the capture must still grow, with zeros: a player that stopped writing would
        // run into the timeout here.
        failure += Check(WaitForSize(capture, kSecondBytes), "no audio");
        return failure + StopAll(api);
    }));
    std::vector<std::int16_t> want = Scaled(Reference(MelodyModule(), kFlags, kRate), volume);
    EXPECT_EQ(FirstDifference(want, ReadSamples(capture)), -1);
}

INSTANTIATE_TEST_SUITE_P(Percent, PlayerVolumeTest, ::testing::Values(0, 25, 50, 100),
                         [](const auto& info) { return "Percent" + std::to_string(info.param); });

TEST_F(PlayerTest, VolumeChangedWhilePlayingAppliesAtOnceWithoutLosingAFrame) {
    ExpectClean(RunChild(capture_config, [&](Api& api) {
        std::string failure = StartPlaying(api, melody, kFlags);
        if (!failure.empty()) return failure;
        failure += Check(WaitForSize(capture, kSecondBytes), "no audio");
        failure += Check(api.SetVolume(30), "SetVolume failed");
        // Noted after SetVolume has returned; the frame where the level really changes is found
        // from the samples below.
        std::size_t changed_at = FramesIn(capture);
        Note(dir + "/changed_at", changed_at);
        failure += Check(WaitForSize(capture, 3 * kSecondBytes), "no audio after the change");
        return failure + StopAll(api);
    }));
    std::size_t changed_at = Noted(dir + "/changed_at");
    std::vector<std::int16_t> full = Reference(MelodyModule(), kFlags, 3 * kRate);
    std::vector<std::int16_t> quiet = Scaled(full, 30);
    std::vector<std::int16_t> got = ReadSamples(capture);
    // The comparisons below run over the full three seconds, so a shorter capture has to stop the
    // test first.
    ASSERT_GE(got.size(), full.size());
    long boundary = FirstDifference(full, got);
    // -1 would mean that the song stayed at full volume throughout, and 0 that it was not at full
    // volume even at the start.
    ASSERT_GT(boundary, 0) << "the volume did not change";
    // The change lands on a frame, within 50 ms of the call.
    EXPECT_EQ(boundary % 2, 0);
    // Both values are in frames, and 50 ms are 2205 of them.
    EXPECT_NEAR(static_cast<double>(boundary / 2), static_cast<double>(changed_at), kRate * 0.05);
    auto from = static_cast<std::ptrdiff_t>(boundary);
    // Capture and scaled render are compared from the same index on, so a frame dropped or
    // repeated at the change would shift the rest and fail, as a wrong level would.
    EXPECT_TRUE(std::equal(quiet.begin() + from, quiet.end(), got.begin() + from))
        << "after the change the output is not the song at 30 %";
}

}  // namespace
}  // namespace player_test
