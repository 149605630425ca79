// ANSI escape interpreter: a byte-at-a-time state machine that turns the
// bytes of an art file into characters, cursor moves, clears and attribute
// changes on Screen, through the console layer.
#pragma once

#include <cstdint>

#include "text/text_value.h"

enum class TAnsiMode : std::uint8_t { Text, Escape, Sequence };

// "previous" before the first byte of a display.
inline constexpr std::int16_t AnsiNoPrevious = -1;

// Largest parameter value; longer digit runs saturate here.
inline constexpr std::int32_t AnsiParamMax = 2147483647;

// Interpreter state, owned by one art display call.
class TAnsiState {
public:
    TAnsiMode State = TAnsiMode::Text;
    // Parameter characters of the current sequence ("0"-"9", ";", "?").
    // Digit runs are kept without leading zeros and saturate at
    // AnsiParamMax, so a parameter takes at most ten digits here.
    TText Params;
    // Parameters that came after Params was full. Only "m" reads beyond the
    // second parameter, so they are kept as their combined effect on an
    // attribute (Spill[a] is what they turn attribute a into): memory stays
    // bounded however long the sequence is.
    bool Spilled = false;
    std::uint8_t Spill[256] = {};
    // Position stored by "s". A "u" with no "s" before it in the same
    // display goes to the top-left cell.
    std::uint8_t SavedColumn = 1;
    std::uint8_t SavedRow = 1;
    std::int16_t Previous = AnsiNoPrevious;
};

// state := Text, parameters emptied.
void AnsiReset(TAnsiState& st);
// One byte of the art file; recorded as previous.
void AnsiFeedChar(TAnsiState& st, unsigned char b);
// Each byte as AnsiFeedChar, except that an LF gets no CR added and
// previous is left alone. Used for the escape text of pipe colour codes.
void AnsiFeedString(TAnsiState& st, const TText& s);
// Removes the first parameter from Params and returns its value.
std::int32_t AnsiNextParam(TAnsiState& st);

// The effect of one rendition code (the low byte of an "m" parameter) on an
// attribute.
std::uint8_t AnsiRendition(std::uint8_t attr, std::uint8_t code);
