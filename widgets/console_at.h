// The console calls of the widgets with positions and attributes in int:
// the widgets compute in int, and these narrow to the console's 8-bit
// values (modulo 256) in one place.
#pragma once

#include <cstdint>

#include "term/terminal.h"
#include "text/text_value.h"

constexpr std::uint8_t Narrow8(int v) { return static_cast<std::uint8_t>(v); }

void WriteAt(TTerminal& t, int col, int row, int attr, const TText& s);
// A text with its colour codes; MCI codes in it are shown as they stand.
void WritePipedAt(TTerminal& t, int col, int row, int attr, const TText& s);
void GotoAt(TTerminal& t, int col, int row);
