// XBin: a header (width, height, font height, flags), then an optional
// palette of 16 (6 bits a channel), an optional font (256 or 512 characters
// of the font height) and the cells, plain or run-length compressed.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/art_grid.h"

inline constexpr std::size_t XBinHeaderSize = 11;
inline constexpr std::uint8_t XBinFlagPalette = 1;
inline constexpr std::uint8_t XBinFlagFont = 2;
inline constexpr std::uint8_t XBinFlagCompressed = 4;
inline constexpr std::uint8_t XBinFlagNonBlink = 8;
inline constexpr std::uint8_t XBinFlag512 = 16;

bool IsXBin(std::string_view data);

// The cells; in 512-character mode attribute bit 3 picks the font's second
// half (characters 256-511) and the foreground is one of eight.
TArtGrid ReadXBin(std::string_view data);
