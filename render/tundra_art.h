// Tundra Draw: the byte 24 and "TUNDRA24", then characters 80 columns wide
// and commands before them: 1 moves (row, column: 32 bits each, high byte
// first), 2 sets the foreground, 4 the background and 6 both before the
// character that follows (colours as 32-bit 0x00RRGGBB, high byte first).
#pragma once

#include <string_view>

#include "render/art_grid.h"

inline constexpr std::size_t TundraHeaderSize = 9;
inline constexpr int TundraWidth = 80;

bool IsTundra(std::string_view data);
TArtGrid ReadTundra(std::string_view data);
