// ANSI escape interpreter: a byte-at-a-time state machine that turns the
// bytes of an art file into characters, cursor moves, clears and attribute
// changes on Screen, through the console layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/text_value.h"

enum class TAnsiMode : std::uint8_t { Text, Escape, Sequence };

// "previous" before the first byte of a display.
inline constexpr std::int16_t AnsiNoPrevious = -1;

// Largest parameter value; longer digit runs saturate here.
inline constexpr std::int32_t AnsiParamMax = 2147483647;

// Longest parameter text one sequence keeps. Art uses a few dozen
// characters; the bound stops hostile art from growing it without end.
// Characters past it are dropped, as a text value drops its excess.
inline constexpr std::size_t AnsiParamsLimit = 16384;

// Interpreter state, owned by one art display call.
class TAnsiState {
public:
    TAnsiMode State = TAnsiMode::Text;
    // Parameter characters of the current sequence ("0"-"9", ";", "?") as
    // they came, at most AnsiParamsLimit of them.
    std::string Params;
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
