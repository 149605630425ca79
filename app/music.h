// Music: loading the player library at start-up, starting tracks, the music
// on/off hotkey and the track menu.
#pragma once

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
void ToggleMusic();
void TrackMenu();
