/*
 * Decodes an XBin file into a grid of cells. ReadXBin moves an offset past the header, the
 * optional palette and the optional font, checking that each fits. The bytes left go to ReadPlain
 * or ReadCompressed, and both hand their cells to TXBinCells, which places them row by row up to
 * the promised count. Failures are noted on the grid, which is returned as far as it was filled.
 */
#include "render/xbin_art.h"

#include <string>

namespace {

constexpr std::string_view Magic("XBIN\x1a", 5);

// Run types in the top two bits of a compressed run's count byte.
constexpr unsigned RunPlain = 0;
constexpr unsigned RunChar = 1;
constexpr unsigned RunAttr = 2;
constexpr unsigned RunBoth = 3;

class TXBinCells {
public:
    TArtGrid& Grid;
    std::size_t Count;  // cells the header promises
    bool Has512;
    bool HasPalette;
    const std::uint32_t* Palette;
    std::size_t Next = 0;

    bool Full() const { return Next >= Count; }

    void Add(unsigned char ch, unsigned char attr) {
        if (Full()) return;
        const auto w = static_cast<std::size_t>(Grid.Width);
        std::uint16_t c = ch;
        auto a = static_cast<std::uint8_t>(attr);
        // With 512 characters, attribute bit 3 picks the upper half of the font and is then
        // cleared: character 65 with attribute 0x0A becomes character 321 with attribute 2.
        if (Has512 && (a & 8) != 0) {
            c = static_cast<std::uint16_t>(c + 256);
            a = static_cast<std::uint8_t>(a & ~8);
        }
        const TGridCell cell = HasPalette ? PaletteCell(c, a, Palette, Grid.Ice) : TGridCell{c, a};
        // A refused Put moves Next to the end, so Full() turns true, the readers stop and no
        // shortage is noted.
        if (!Grid.Put(static_cast<int>(Next % w), static_cast<int>(Next / w), cell)) Next = Count;
        ++Next;
    }
};

// Character and attribute alternate; an odd byte at the end is dropped.
void ReadPlain(std::string_view img, TXBinCells& cells) {
    std::size_t i = 0;
    for (; i + 1 < img.size() && !cells.Full(); i += 2)
        cells.Add(static_cast<unsigned char>(img[i]), static_cast<unsigned char>(img[i + 1]));
}

void ReadCompressed(std::string_view img, TXBinCells& cells) {
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(img[k]); };
    while (i < img.size() && !cells.Full()) {
        // The low six bits hold the length less one, so a run is 1 to 64 cells: 0x45 is type 1
        // with a run of 6.
        const unsigned type = byte(i) >> 6;
        const std::size_t run = (byte(i) & 63u) + 1;
        ++i;
        if (type == RunPlain) {
            for (std::size_t k = 0; k < run && i + 1 < img.size(); ++k, i += 2) cells.Add(byte(i), byte(i + 1));
        } else if (type == RunChar) {
            if (i >= img.size()) break;
            const unsigned char ch = byte(i++);
            for (std::size_t k = 0; k < run && i < img.size(); ++k) cells.Add(ch, byte(i++));
        } else if (type == RunAttr) {
            if (i >= img.size()) break;
            const unsigned char attr = byte(i++);
            for (std::size_t k = 0; k < run && i < img.size(); ++k) cells.Add(byte(i++), attr);
        } else if (type == RunBoth) {
            if (i + 1 >= img.size()) break;
            // Add drops cells past the promised count, so a run may overshoot it.
            for (std::size_t k = 0; k < run; ++k) cells.Add(byte(i), byte(i + 1));
            i += 2;
        }
    }
}

}  // namespace

bool IsXBin(std::string_view data) { return data.substr(0, Magic.size()) == Magic; }

TArtGrid ReadXBin(std::string_view data) {
    if (!IsXBin(data) || data.size() < XBinHeaderSize) {
        TArtGrid none(80);
        none.Note("no XBin header");
        return none;
    }
    const std::uint16_t width = LeWord(data, 5);
    const std::uint16_t height = LeWord(data, 7);
    const auto fontHeight = static_cast<unsigned char>(data[9]);
    const auto flags = static_cast<std::uint8_t>(data[10]);
    TArtGrid grid(width);
    grid.Ice = (flags & XBinFlagNonBlink) != 0;
    // Add divides by the grid's width, so a width of 0 must not get that far.
    if (width == 0 || width > GridWidthMax) {
        grid.Note("width " + std::to_string(width) + " out of range");
        return grid;
    }
    std::size_t at = XBinHeaderSize;
    // Stays unset when the file has no palette; Add uses it only when HasPalette is true.
    std::uint32_t palette[16];
    const bool hasPalette = (flags & XBinFlagPalette) != 0;
    if (hasPalette) {
        if (data.size() < at + 48) {
            grid.Note("palette cut short");
            return grid;
        }
        ReadPalette6(data, at, palette);
        at += 48;
    }
    const bool has512 = (flags & XBinFlag512) != 0;
    if ((flags & XBinFlagFont) != 0) {
        const std::size_t glyphs = has512 ? 512 : 256;
        // A stored height of 0 counts as 16, so 256 characters then take 4096 bytes.
        const std::size_t height16 = fontHeight == 0 ? 16 : fontHeight;
        if (height16 > 32) {
            grid.Note("font height " + std::to_string(height16) + " out of range");
            return grid;
        }
        grid.Font = "its own 8x" + std::to_string(height16) + " font of " + std::to_string(glyphs) + " characters";
        at += glyphs * height16;
        // Also keeps the offset within the data, as the substr below throws past its end.
        if (data.size() < at) {
            grid.Note("font cut short");
            return grid;
        }
    }
    TXBinCells cells{grid, static_cast<std::size_t>(width) * height, has512, hasPalette, palette};
    const std::string_view img = data.substr(at);
    if ((flags & XBinFlagCompressed) != 0)
        ReadCompressed(img, cells);
    else
        ReadPlain(img, cells);
    // A height of 0 promises no cells, so the count is met from the start and nothing is noted
    // here.
    if (!cells.Full()) grid.Note("cells cut short");
    return grid;
}
