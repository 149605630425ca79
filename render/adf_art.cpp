/*
 * Reads ArtWorx data into a grid, taking the palette from the header and skipping over the font;
 * data shorter than the header gives an empty grid with a note.
 */
#include "render/adf_art.h"

TArtGrid ReadAdf(std::string_view data) {
    TArtGrid grid(AdfWidth);
    grid.Ice = true;
    constexpr std::size_t cellsAt = 1 + AdfPaletteSize + AdfFontSize;
    if (data.size() < cellsAt) {
        grid.Note("palette and font cut short");
        return grid;
    }
    std::uint32_t palette[16];
    for (int i = 0; i < 16; ++i) {
        // Text colour 6 takes entry 20, whose three bytes start at 1 + 3 * 20 = 61.
        const std::size_t at = 1 + 3 * static_cast<std::size_t>(AdfColourEntries[i]);
        palette[i] = Rgb6(static_cast<unsigned char>(data[at]), static_cast<unsigned char>(data[at + 1]),
                          static_cast<unsigned char>(data[at + 2]));
    }
    grid.Font = "its own 8x16 font of 256 characters";
    const std::string_view img = data.substr(cellsAt);
    // The bound leaves out an odd last byte. Pair 161 lands in column 1 of row 2, both counted
    // from 0.
    for (std::size_t i = 0; i + 1 < img.size(); i += 2) {
        const std::size_t n = i / 2;
        const TGridCell cell = PaletteCell(static_cast<unsigned char>(img[i]), static_cast<std::uint8_t>(img[i + 1]),
                                           palette, true);
        if (!grid.Put(static_cast<int>(n % AdfWidth), static_cast<int>(n / AdfWidth), cell)) break;
    }
    if (img.size() % 2 != 0) grid.Note("ends in half a cell");
    return grid;
}
