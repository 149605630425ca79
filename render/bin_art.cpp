#include "render/bin_art.h"

int BinWidth(const TSauce& sauce) {
    if (sauce.Present() && sauce.DataType == SauceDataBinaryText && sauce.FileType > 0) return 2 * sauce.FileType;
    return BinDefaultWidth;
}

TArtGrid ReadBinArt(std::string_view data, int width, bool ice) {
    TArtGrid grid(width);
    grid.Ice = ice;
    const std::size_t cells = data.size() / 2;
    for (std::size_t i = 0; i < cells; ++i) {
        const int row = static_cast<int>(i / static_cast<std::size_t>(grid.Width));
        const TGridCell cell{static_cast<unsigned char>(data[2 * i]), static_cast<std::uint8_t>(data[2 * i + 1])};
        if (!grid.Put(static_cast<int>(i % static_cast<std::size_t>(grid.Width)), row, cell)) break;
    }
    if (data.size() % 2 != 0) grid.Note("ends in half a cell");
    return grid;
}
