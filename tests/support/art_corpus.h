// A corpus of text art in every format the view reads, one file per format
// and variant, each built byte by byte from the format's layout beside the
// cells it must draw (written out here from the same picture, not read
// back): what the readers are held to, and the fuzzers' first inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/art_grid.h"

struct TCorpusPiece {
    std::string Name;  // file name, its extension the format's
    std::string Bytes;
    int Width = 80;
    bool Ice = false;
    std::vector<TGridCell> Cells;  // Width cells a row, as the piece must draw
    int Rows() const { return static_cast<int>(Cells.size()) / Width; }
};

std::vector<TCorpusPiece> ArtCorpus();

// The picture the binary pieces share: count cells of runs of every kind
// (one character and attribute repeated, one character in changing
// colours, changing characters in one colour, and all different).
std::vector<TGridCell> CorpusPicture(std::size_t count);
// The palette of 16 the pieces with a palette carry, as 6-bit channels.
std::uint8_t CorpusPalette6(int colour, int channel);
