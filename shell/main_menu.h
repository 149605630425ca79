// The main menu and what every menu list of the shell shares: the global
// hotkeys, the help screen, the screen transition and the wait for a key.
#pragma once

#include <cstdint>

#include "engine/issue_manifest.h"
#include "shell/reader_place.h"
#include "term/keys.h"

class TBar;

// The main menu's screen in the working directory, kept while the menu runs.
inline constexpr const char* MainMenuFile = "menu1.ans";

// What every menu list of the shell is given: its colours, a black
// scroll-bar track and HotKey as the OnKey handler.
void SetUpMenuBar(TBar& bar, const TMenuColours& colours);

// Runs the main menu until its exit entry or ESC.
void MainMenu(TReaderPlace& at);

// The OnKey handler of every menu list; index is not used.
void HotKey(TKey key, std::int32_t index);

// The help art, a key, then the current menu screen again.
void HelpScreen();

// Clears the screen with one of three wipes chosen at random and leaves the
// cursor at the top-left cell, where the next menu screen starts drawing.
void Transition();

// The three wipes Transition chooses from. Column wipe: the even columns,
// then the odd ones, one cell per millisecond. Row wipe: the odd rows one
// by one, 30 ms apart, then a cleared screen. Quarter wipe: four blocks of
// 40 columns, 200 ms apart; column 80 keeps what it showed.
void ColumnWipe();
void RowWipe();
void QuarterWipe();

// Waits for the next whole key and returns it.
TKey WaitKey();
