// ArtWorx data: a version byte, a palette of 64 EGA entries (6 bits a
// channel) of which 16 are the text colours, an 8x16 font of 256
// characters, then character and attribute pairs 80 columns wide. Bit 7 is
// always a bright background.
#pragma once

#include <string_view>

#include "render/art_grid.h"

inline constexpr std::size_t AdfPaletteSize = 192;
inline constexpr std::size_t AdfFontSize = 4096;
inline constexpr int AdfWidth = 80;
// The EGA palette entries the 16 text colours take.
inline constexpr int AdfColourEntries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

TArtGrid ReadAdf(std::string_view data);
