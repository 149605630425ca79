/*
 * Turns the bytes of an iCE Draw file into a grid of cells. ReadIdf takes the width from the
 * header and the palette from the end of the file, then feeds the pairs between them to TIdfCells,
 * which fills the grid row by row. Problems come back as notes on the grid.
 */
#include "render/idf_art.h"

#include <string>

namespace {

class TIdfCells {
public:
    TArtGrid& Grid;
    const std::uint32_t* Palette;
    std::size_t Next = 0;
    bool Stopped = false;

    void Add(unsigned char ch, unsigned char attr) {
        const auto w = static_cast<std::size_t>(Grid.Width);
        const TGridCell cell = PaletteCell(ch, attr, Palette, true);
        // Next becomes column and row: at width 80, cell 85 is column 5 of row 1. A refused Put
        // ends both of the reader's loops.
        Stopped = !Grid.Put(static_cast<int>(Next % w), static_cast<int>(Next / w), cell);
        ++Next;
    }
};

}  // namespace

bool IsIdf(std::string_view data) {
    return data.size() >= 4 && data[0] == '\x04' && data.substr(1, 2) == "1." &&
           (data[3] == '4' || data[3] == '3');
}

TArtGrid ReadIdf(std::string_view data) {
    constexpr std::size_t tail = IdfFontSize + IdfPaletteSize;
    // At least 12 + 4096 + 48 = 4156 bytes are needed, or the sizes subtracted from the end would
    // wrap below zero.
    if (!IsIdf(data) || data.size() < IdfHeaderSize + tail) {
        TArtGrid none(80);
        none.Note(IsIdf(data) ? "font and palette cut short" : "no iCE Draw header");
        return none;
    }
    const int x1 = LeWord(data, 4);
    const int x2 = LeWord(data, 8);
    TArtGrid grid(x2 >= x1 ? x2 - x1 + 1 : 80);
    grid.Ice = true;
    if (x2 < x1 || x2 - x1 + 1 > GridWidthMax) {
        grid.Note("columns " + std::to_string(x1) + " to " + std::to_string(x2) + " out of range");
        return grid;
    }
    std::uint32_t palette[16];
    ReadPalette6(data, data.size() - IdfPaletteSize, palette);
    grid.Font = "its own 8x16 font of 256 characters";
    const std::string_view img = data.substr(IdfHeaderSize, data.size() - IdfHeaderSize - tail);
    TIdfCells cells{grid, palette};
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(img[k]); };
    std::size_t i = 0;
    while (i + 1 < img.size() && !cells.Stopped) {
        // A cell of character 1 and attribute 0 can only come from a run, as the plain pair is
        // taken for the marker.
        if (byte(i) == 1 && byte(i + 1) == 0) {
            if (i + 5 >= img.size()) {
                grid.Note("a run cut short");
                break;
            }
            const std::size_t run = LeWord(img, i + 2);
            for (std::size_t k = 0; k < run && !cells.Stopped; ++k) cells.Add(byte(i + 4), byte(i + 5));
            i += 6;
        } else {
            cells.Add(byte(i), byte(i + 1));
            i += 2;
        }
    }
    return grid;
}
