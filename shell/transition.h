// The screen transition played before a menu screen is drawn.
#pragma once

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
