// Music: loading the player library at start-up, starting tracks, the music
// on/off hotkey and the track menu.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/bassmod.h"
#include "text/text_value.h"

// The player's entry points kept after start-up (null until loaded).
extern TBassFree BASSMOD_FreeProc;
extern TBassMusicLoad BASSMOD_MusicLoadProc;
extern TBassMusicPlay BASSMOD_MusicPlayProc;
extern TBassMusicFree BASSMOD_MusicFreeProc;

// Start-up: writes the player library out, opens it, starts the player and
// track 1; on failure shows "Error loading DLL" (with the loader's message)
// or "Init failed" and sets MusicFailed. Does nothing when Silent.
void LoadPlayer();

// Shutdown: releases the track and the player unless music is off.
void ReleasePlayer();

void PlayTrack(const TText& name);

// One pass of the module in milliseconds, measured by the built-in player
// opened from memory (no file is written, no sound made); -1 when the
// player or the module cannot be loaded.
std::int32_t MeasureModule(const char* bytes, std::size_t size);

// A track's row in the track menu: the title padded to 24 characters, " - ",
// the size in kilobytes (rounded, "kb" added) padded to 5 (never cut), " - ", and one
// pass of the module in minutes and seconds ("-:--" when the player cannot
// measure it).
TText TrackText(const TText& title, std::size_t bytes, std::int32_t milliseconds);
void ToggleMusic();
void TrackMenu();
