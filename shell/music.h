// Music: loading the player library at start-up, starting tracks, the music
// on/off hotkey and the track menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resource_store.h"
#include "shell/magazine.h"
#include "shell/menu_list.h"
#include "shell/play_mode.h"
#include "shell/settings.h"
#include "term/keys.h"
#include "text/text_value.h"

// The track that follows current (0-based; -1 for none) of count when it
// ends in mode; random makes the shuffle's choice, never the same track
// when there is another.
std::int32_t FollowingTrack(TPlayMode mode, std::int32_t current, std::int32_t count, std::mt19937& random);

// Called from every wait for keys: a track that has played to its end is
// followed as PlayMode says. Only the player knows when a track has ended;
// with music cues the page's track loops.
void MusicTick(TMagazine& m);

// Start-up: writes the player library out, opens it, starts the player at
// volume percent and, when play, track 1; on failure shows "Error loading
// DLL" (with the loader's message) or "Init failed" and sets MusicFailed.
// Does nothing when Silent.
void LoadPlayer(TMagazine& m, bool play, std::int32_t volume);

// Shutdown: releases the track and the player unless music is off.
void ReleasePlayer(TMagazine& m);

void PlayTrack(TMagazine& m, const TText& name);

// The issue on show starts its first track, when play.
void StartIssueMusic(TMagazine& m, bool play);
// The issue on show is left: its music stops, and what the music knew of
// its tracks (the one playing, their lengths, the track menu) is
// forgotten. The player itself stays for the next issue.
void StopIssueMusic(TMagazine& m);

// A track's row in the track menu: the title padded to 24 characters, " - ",
// the size in kilobytes (rounded, "kb" added) padded to 5 (never cut),
// " - ", and one pass of the module (TrackTime).
TText TrackText(const TText& title, std::size_t bytes, std::int32_t milliseconds);

// The issue's tracks in the track menu's order (null for one not stored).
std::vector<const TResource*> IssueTrackModules(const TMagazine& m);

void ToggleMusic(TMagazine& m);
// The track menu's list gets the keys of its owner, with the player keys
// and the now-playing line of its own.
void TrackMenu(TMagazine& m, const TMenuKeys& keys);
// The track box's art drawn over the screen, one line a row from the
// top-left cell, and the player keys in its bottom edge (the line before
// its last) as the title is in its top; paced, a row every 10 ms.
void DrawTrackBoxArt(TTerminal& t, std::string_view art, const TTrackMenu& menu, bool paced);

// A module that is none of the issue's (one from an art pack), played from
// memory under its title: for ever when loop, else once. False when music
// is off or the player cannot load it (the music before goes on).
bool PlayModule(TMagazine& m, const TText& title, const std::string& bytes, bool loop);
// A module PlayModule played once has been heard to its end.
bool ModuleEnded(TMagazine& m);

// What the now-playing line shows.
struct TNowPlaying {
    enum class TState : std::uint8_t { Off, Stopped, Playing, Paused } State = TState::Off;
    TText Title;
    std::int32_t PositionMs = -1;  // -1: not known
    std::int32_t LengthMs = -1;
    std::int32_t Volume = -1;
    bool ModeShown = false;  // the player can follow the play mode
    TPlayMode Mode = TPlayMode::Repeat;
};
TNowPlaying NowPlaying(TMagazine& m);
// 45 columns: "> a track title            0:42/3:04  80% all", "=" while paused,
// "." when stopped; the play mode as "one" (repeat), "all" (next) or "mix"
// (shuffle); "music off" when there is no music.
TText NowPlayingText(const TNowPlaying& now);
// Minutes and seconds to the nearest second, "3:04"; "-:--" when not known.
TText TrackTime(std::int32_t ms);

// The idle step of every menu but the track menu: for a moment after a
// change of track the bottom row shows what now plays.
void TrackNoticeIdle(TMagazine& m);

// The track menu's player keys: Space pauses and resumes, "," and "." seek
// back and forward by 10 s, "<" and ">" lower and raise the volume by 10 %,
// "/" goes to the next play mode. True when the key is one of them.
bool TrackControlKey(TMagazine& m, TKey key);

// What of the music the kept settings hold, as it is now.
TMusicSetting MusicSetting(TMagazine& m);

// The settings of the moment written when they changed (shell/settings.h):
// called after every key that may change one.
void KeepSettings(TMagazine& m);
