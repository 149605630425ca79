// Binary text: character and attribute pairs, row after row, with no
// header; the width comes from the description record.
#pragma once

#include <string_view>

#include "render/art_grid.h"
#include "render/sauce.h"

inline constexpr int BinDefaultWidth = 160;

// The record's width: a binary-text record stores half of it as its file
// type; without one, BinDefaultWidth.
int BinWidth(const TSauce& sauce);

TArtGrid ReadBinArt(std::string_view data, int width, bool ice);
