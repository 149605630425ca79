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

TEST(NowPlayingText, ShowsStateTitlePositionAndVolume) {
    const struct {
        TNowPlaying Now;
        std::string Line;
    } cases[] = {
        {{TState::Playing, "lady lucifer", 42400, 184000, 80}, "> lady lucifer              0:42 / 3:04   80%"},
        {{TState::Paused, "lady lucifer", 42400, 184000, 100}, "= lady lucifer              0:42 / 3:04  100%"},
        {{TState::Stopped, "bicycle race", -1, 84000, 0}, ". bicycle race              stopped        0%"},
        {{TState::Playing, "super mario world (snes)", 5000, -1, 50}, "> super mario world (snes)  0:05 / -:--   50%"},
        {{TState::Playing, "22k_quon_remix", -1, 67968, -1}, "> 22k_quon_remix            -:-- / 1:08"},
        {{TState::Off, "lady lucifer", 1000, 2000, 100}, "music off"},
    };
    for (const auto& c : cases) {
        const TText line = NowPlayingText(c.Now);
        EXPECT_EQ(line.Str(), c.Line);
        EXPECT_LE(line.Length(), 45u) << "wider than the box";
    }
}

}  // namespace
