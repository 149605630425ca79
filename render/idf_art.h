// iCE Draw format: a 12-byte header (the mark 4, "1.4", then the corners
// x1, y1, x2, y2), character and attribute pairs with runs (the pair 1, 0,
// a count word, then the pair repeated), and at the end an 8x16 font of
// 256 characters and a palette of 16 (6 bits a channel). Bit 7 is always
// a bright background.
#pragma once

#include <string_view>

#include "render/art_grid.h"

inline constexpr std::size_t IdfHeaderSize = 12;
inline constexpr std::size_t IdfFontSize = 4096;
inline constexpr std::size_t IdfPaletteSize = 48;

bool IsIdf(std::string_view data);
TArtGrid ReadIdf(std::string_view data);
