// The pipe and MCI code writers: a text written with its pipe colour codes
// and, where a screen asks for them, its two-letter MCI codes acted on.
#pragma once

#include <cstdint>

#include "term/screen_output.h"
#include "term/terminal.h"
#include "text/text_value.h"

// Writes the text at (col, row) starting in attr, its colour codes and MCI
// codes acted on; the attribute and cursor from before come back after it.
void ConWritePiped(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s);
// As ConWritePiped with the colour codes alone: an MCI code is shown as it
// stands. For texts (the viewer's lines, list items), which anyone writing
// an issue fills: drawing them must not pause, clear or wait for a key.
void ConWritePipedText(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s);
// Performs an MCI code; true when the two characters are one (even when it
// does nothing).
bool ConMciCode(TTerminal& t, const TText& code);
// The output object's own rule: "00" and 1-23 whose first character is
// neither "&" nor "$" are colours, every other code is text.
void PutPiped(TOutput& out, const TText& s);
