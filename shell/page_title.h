// The page on show, named for a reader whose terminal shows it: the web
// room's page, which takes it for the browser tab's title.
#pragma once

#include <string>

#include "shell/magazine.h"

// Sends "TITLE - ISSUE" (the title alone for an empty title) as the
// window title (OSC 2), in printable ASCII, when the session tells its
// terminal the music too (--music-cues); a terminal of its own keeps its
// title.
void ShowPageTitle(const TMagazine& m, const std::string& title);
// The same with the whole title given.
void ShowWindowTitle(const TMagazine& m, const std::string& full);
