// The main menu and what every menu list of the shell shares: the global
// hotkeys, the help screen and the wait for a key.
#pragma once

#include <cstdint>

#include "engine/issue_manifest.h"
#include "shell/magazine.h"
#include "shell/reader_place.h"
#include "term/keys.h"

// The main menu's screen in the working directory, kept while the menu runs.
inline constexpr const char* MainMenuFile = "menu1.ans";

// Runs the main menu until its exit entry or ESC.
void MainMenu(TMagazine& m, TReaderPlace& at);

// The OnKey handler of every menu list; index is not used.
void HotKey(TMagazine& m, TKey key, std::int32_t index);

// The help art, a key, then the current menu screen again.
void HelpScreen(TMagazine& m);

// Waits for the terminal's next whole key and returns it.
TKey WaitKey(TTerminal& t);
