// Code page 437 and Unicode: the glyph of every byte, the byte of every glyph,
// the UTF-8 form the output sends for bytes 128-255, and the encoding the
// terminal is driven in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// How bytes 128-255 reach the terminal: as they are (code page 437, for the
// Linux console in 8-bit mode) or as the UTF-8 form of their glyphs.
enum class TTermEncoding : std::uint8_t { Cp437, Utf8 };

// Longest UTF-8 form of a code page 437 glyph.
inline constexpr std::size_t Cp437Utf8Max = 3;

// The glyph of byte c; bytes below 128 are ASCII and stand for themselves.
char32_t Cp437ToUnicode(unsigned char c);

// The byte whose glyph is u, or none when code page 437 has no such glyph.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t u);

// Writes the UTF-8 form of byte c's glyph to out (room for Cp437Utf8Max
// bytes) and returns its length; bytes below 128 are copied as they are.
std::size_t Cp437ToUtf8Char(unsigned char c, std::uint8_t* out);

// The glyph a screen cell shows for byte c: like Cp437ToUnicode, but bytes
// 1-31 and 127 are the code page's pictures (☺ ♥ ► ... ⌂) and 0 is a blank,
// since a cell never holds a control.
char32_t Cp437CellGlyph(unsigned char c);

// Writes the UTF-8 form of the cell glyph of c to out (room for
// Cp437Utf8Max bytes) and returns its length.
std::size_t Cp437CellToUtf8(unsigned char c, std::uint8_t* out);
