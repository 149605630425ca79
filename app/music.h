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

// The reader's own machine plays the music: instead of loading the player,
// every start and stop of a track goes out as a music cue (app/music_cue.h)
// in the terminal stream. The music state and its keys work as with a player.
extern bool MusicCues;

// Start-up: writes the player library out, opens it, starts the player and
// track 1; on failure shows "Error loading DLL" (with the loader's message)
// or "Init failed" and sets MusicFailed. Does nothing when Silent.
void LoadPlayer();

// Shutdown: releases the track and the player unless music is off.
void ReleasePlayer();

void PlayTrack(const TText& name);

// The issue's tracks in the track menu's order: their count, and the
// resource of track 1 to the count (null for any other number).
int IssueTrackCount();
const char* IssueTrackResource(int track);

void ToggleMusic();
void TrackMenu();
