// The code page 437 font of the proof sheets: a glyph of 8 x 16 pixels for
// every byte a cell can hold, one byte a pixel row, the leftmost pixel in
// the top bit. Made at build time from the VGA console fonts of Debian's
// console-setup-linux (proof/make_font.cpp).
#pragma once

#include <cstdint>

inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 16;

extern const std::uint8_t Cp437Font[256][16];
