// A piece decoded into cells, apart from any drawing: what each binary art
// format reads into, and what the view shows. A cell holds its character
// (0-511: the second half is a 512-character font's), its PC attribute and,
// where the file gives colours of its own (a palette, 24-bit colours), the
// colours the attribute stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/screen_output.h"

// Widths past the largest a canvas takes are refused as lies.
inline constexpr int GridWidthMax = 1024;
// Cells a grid may hold, as many as a canvas; rows past it are dropped.
inline constexpr std::size_t GridCellsMax = 2000000;

struct TGridCell {
    std::uint16_t Ch = ' ';
    std::uint8_t Attr = 7;
    std::uint32_t Fg = NoRgb;
    std::uint32_t Bg = NoRgb;
    friend bool operator==(const TGridCell&, const TGridCell&) = default;
};

class TArtGrid {
public:
    int Width = 80;
    int Rows = 0;
    std::vector<TGridCell> Cells;  // Width cells a row
    // Attribute bit 7 is a bright background rather than blink.
    bool Ice = false;
    // What the file says of its own font, for the credits; empty when it has none.
    std::string Font;
    // What was wrong with the data (cut short, rows dropped); empty when nothing.
    std::string Problem;

    explicit TArtGrid(int width);

    // The cell at col, row (0-based); a blank past the end.
    TGridCell At(int col, int row) const;
    // Writes a cell, growing the grid by rows; false (and nothing written)
    // past the right edge or the cell cap.
    bool Put(int col, int row, const TGridCell& cell);
    void Note(const std::string& problem);
};

// The cell as a terminal with caps shows it: on 16 colours the nearest PC
// colours to its own (the background among eight where bit 7 blinks); with
// more, its own colours beside that attribute. A 512-character font's
// second half shows as the first's.
TShownCell ShownGridCell(const TGridCell& cell, bool ice, TColourDepth depth);

// The colours of a palette of 16 for an attribute: Fg and Bg set from it
// (the background from bit 7 too where ice).
TGridCell PaletteCell(std::uint16_t ch, std::uint8_t attr, const std::uint32_t* palette, bool ice);

// Little-endian 16 bits at at, for the headers the readers take apart; the
// caller has checked that the two bytes are there.
inline std::uint16_t LeWord(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// A palette of 16 stored as red, green, blue of 6 bits each (48 bytes).
void ReadPalette6(std::string_view b, std::size_t at, std::uint32_t* palette);
