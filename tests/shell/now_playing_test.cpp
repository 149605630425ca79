// The track menu's now-playing line and the playing times of the track texts.
#include <gtest/gtest.h>

#include <string>

#include "shell/music.h"

namespace {

using TState = TNowPlaying::TState;

TEST(TrackTime, RoundsToTheNearestSecond) {
    const struct {
        std::int32_t Ms;
        const char* Shown;
    } cases[] = {{0, "0:00"},     {499, "0:00"},    {500, "0:01"},     {67968, "1:08"},
                 {59500, "1:00"}, {210880, "3:31"}, {600000, "10:00"}, {-1, "-:--"}};
    for (const auto& c : cases) EXPECT_EQ(TrackTime(c.Ms), TText(c.Shown)) << c.Ms;
}

TEST(NowPlayingText, ShowsStateTitlePositionVolumeAndPlayMode) {
    using TMode = TPlayMode;
    const struct {
        TNowPlaying Now;
        std::string Line;
    } cases[] = {
        {{TState::Playing, "lady lucifer", 42400, 184000, 80, true, TMode::Next},
         "> lady lucifer             0:42/3:04  80% all"},
        {{TState::Paused, "lady lucifer", 42400, 184000, 100, true, TMode::Repeat},
         "= lady lucifer             0:42/3:04 100% one"},
        {{TState::Stopped, "bicycle race", -1, 84000, 0, true, TMode::Shuffle},
         ". bicycle race             stopped     0% mix"},
        {{TState::Playing, "super mario world (snes)", 5000, -1, 50, true, TMode::Next},
         "> super mario world (snes) 0:05/-:--  50% all"},
        // Music cues: no position, and the page's track loops, so no mode.
        {{TState::Playing, "22k_quon_remix", -1, 67968, 90, false, TMode::Next},
         "> 22k_quon_remix           -:--/1:08  90%"},
        {{TState::Playing, "22k_quon_remix", 1000, 67968, -1, true, TMode::Repeat},
         "> 22k_quon_remix           0:01/1:08      one"},
        {{TState::Off, "lady lucifer", 1000, 2000, 100, true, TMode::Next}, "music off"},
    };
    for (const auto& c : cases) {
        const TText line = NowPlayingText(c.Now);
        EXPECT_EQ(line.Str(), c.Line);
        EXPECT_LE(line.Length(), 45u) << "wider than the box";
    }
}

TEST(FollowingTrack, FollowsThePlayMode) {
    std::mt19937 random(7);
    EXPECT_EQ(FollowingTrack(TPlayMode::Repeat, 2, 5, random), 2);
    EXPECT_EQ(FollowingTrack(TPlayMode::Next, 2, 5, random), 3);
    EXPECT_EQ(FollowingTrack(TPlayMode::Next, 4, 5, random), 0) << "round after the last";
    EXPECT_EQ(FollowingTrack(TPlayMode::Next, -1, 5, random), 0) << "none played yet";
    EXPECT_EQ(FollowingTrack(TPlayMode::Shuffle, 0, 1, random), 0) << "the only track";
    EXPECT_EQ(FollowingTrack(TPlayMode::Next, 0, 0, random), -1) << "no tracks";
    // The shuffle takes each of the other tracks, and never the same one.
    int seen[5] = {};
    for (int i = 0; i < 400; ++i) ++seen[FollowingTrack(TPlayMode::Shuffle, 1, 5, random)];
    EXPECT_EQ(seen[1], 0);
    for (int t : {0, 2, 3, 4}) EXPECT_GT(seen[t], 50) << "track " << t;
}

}  // namespace
