/*
 * Gives the run-wide state its values from before start-up and the switches change any.
 */
#include "shell/shell_state.h"

TText ProgramDir;
TText ArtSuffix;
std::int32_t ArtSpeed = 30;
bool Silent = false;
bool MusicFailed = false;
bool MusicPlaying = false;
TText PlayerFile;
TText MusicFile;
TText CurrentScreen;
bool TrackMenuOpen = false;
bool NoSave = false;
bool MusicCues = false;
