// The music's state for a run: the player library, whether music plays and
// what, the track menu, and what the now-playing line and the new-track
// notice last showed. One object, owned by the magazine (shell/magazine.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "shell/play_mode.h"
#include "shell/player_library.h"
#include "text/text_value.h"

// What the new-track notice covered and what it wrote there: only cells
// still showing the notice are put back, so a screen drawn over it
// meanwhile stays.
struct TTrackNotice {
    bool Up = false;
    std::uint8_t X = 1;
    TText Shown;
    std::vector<std::pair<unsigned char, std::uint8_t>> Covered;  // character, attribute
};

// A module from outside the issue that plays instead of its tracks.
struct TOutsideTrack {
    bool On = false;
    TText Title;
    std::int32_t LengthMs = -1;
    bool Loops = true;
};

struct TMusic {
    TPlayerLibrary Player;
    bool MusicFailed = false;    // the player could not be loaded or started
    bool MusicPlaying = false;   // a track is loaded and playing
    TText PlayerFile;            // where the player library is written
    TText MusicFile;             // where the last track was written
    bool TrackMenuOpen = false;  // the track menu is open
    TPlayMode PlayMode = TPlayMode::Repeat;
    std::int32_t PlayingTrack = -1;  // the track started last, -1 before any
    bool MusicPaused = false;
    TOutsideTrack Outside;
    std::chrono::steady_clock::time_point TrackChangedAt{};
    // The now-playing line as last drawn, so that idle steps redraw it only
    // when it changes.
    TText NowPlayingDrawn;
    bool NowPlayingFresh = false;
    TTrackNotice Notice;
    std::int32_t CueVolume = 100;  // the page's volume, as the cues last set it
    // The tracks of the issues before the one on show on a shelf: a cue
    // names a track of the whole shelf, as the web room serves them.
    std::int32_t CueTrackBase = 0;
    // One pass of each track in milliseconds (-1: not known), measured when
    // first asked.
    std::vector<std::int32_t> Lengths;
    bool LengthsMeasured = false;
    // The shuffle's choice of the next track.
    std::mt19937 Random{static_cast<std::mt19937::result_type>(std::time(nullptr))};
};
