// The screen transition played before a menu screen is drawn.
#pragma once

#include "term/terminal.h"

// Clears the screen with one of three wipes chosen at random and leaves the
// cursor at the top-left cell, where the next menu screen starts drawing.
void Transition(TTerminal& t);

// The three wipes Transition chooses from. Column wipe: the even columns,
// then the odd ones, one cell per millisecond. Row wipe: the odd rows one
// by one, 30 ms apart, then a cleared screen. Quarter wipe: four blocks of
// 40 columns, 200 ms apart; column 80 keeps what it showed.
void ColumnWipe(TTerminal& t);
void RowWipe(TTerminal& t);
void QuarterWipe(TTerminal& t);
