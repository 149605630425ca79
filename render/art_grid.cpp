/*
 * Stores decoded cells row by row and works out how each is shown. Readers fill a grid through
 * Put, which grows it downwards, so Cells holds exactly Rows times Width entries and At can index
 * it after its range check.
 */
#include "render/art_grid.h"

#include <algorithm>

TArtGrid::TArtGrid(int width) : Width(std::clamp(width, 1, GridWidthMax)) {}

TGridCell TArtGrid::At(int col, int row) const {
    if (col < 0 || col >= Width || row < 0 || row >= Rows) return TGridCell{};
    return Cells[static_cast<std::size_t>(row) * Width + col];
}

bool TArtGrid::Put(int col, int row, const TGridCell& cell) {
    if (col < 0 || col >= Width || row < 0) return false;
    const std::size_t need = (static_cast<std::size_t>(row) + 1) * static_cast<std::size_t>(Width);
    // At width 160 the cap allows 12500 rows, so row 12500 is refused. Skipped rows below the cap
    // are filled with default cells.
    if (need > GridCellsMax) {
        Note("more than " + std::to_string(GridCellsMax / static_cast<std::size_t>(Width)) +
             " rows: the rest are not drawn");
        return false;
    }
    if (Cells.size() < need) {
        Cells.resize(need);
        Rows = row + 1;
    }
    Cells[static_cast<std::size_t>(row) * Width + col] = cell;
    return true;
}

void TArtGrid::Note(const std::string& problem) {
    // The first problem stays, so a refusal repeated for every later cell changes nothing.
    if (Problem.empty()) Problem = problem;
}

TShownCell ShownGridCell(const TGridCell& cell, bool ice, TColourDepth depth) {
    const auto ch = static_cast<std::uint8_t>(cell.Ch & 0xFF);
    if (cell.Fg == NoRgb || cell.Bg == NoRgb) return TShownCell{cell.Attr, ch};
    const std::uint8_t fg = NearestPcColour(cell.Fg);
    // Without iCE, bit 7 is blink and the background one of the dark eight.
    const std::uint8_t bg = ice ? NearestPcColour(cell.Bg) : NearestPcColour(cell.Bg, 8);
    // Without iCE, colours 14 on 1 with blink set give 14 + 16 + 128 = 158.
    const auto attr = static_cast<std::uint8_t>(fg | bg << 4 | (ice ? 0 : cell.Attr & 0x80));
    if (depth == TColourDepth::Sixteen) return TShownCell{attr, ch};
    return TShownCell{attr, ch, cell.Fg, cell.Bg};
}

// Attribute 0x9E takes entry 14 for the text and entry 9 for the background with ice, 1 without.
TGridCell PaletteCell(std::uint16_t ch, std::uint8_t attr, const std::uint32_t* palette, bool ice) {
    return TGridCell{ch, attr, palette[attr & 15], palette[ice ? attr >> 4 : (attr >> 4) & 7]};
}

void ReadPalette6(std::string_view b, std::size_t at, std::uint32_t* palette) {
    for (std::size_t i = 0; i < 16; ++i) {
        const auto c = [&](std::size_t k) { return static_cast<unsigned char>(b[at + 3 * i + k]); };
        palette[i] = Rgb6(c(0), c(1), c(2));
    }
}
