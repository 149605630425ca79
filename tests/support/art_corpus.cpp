/*
 * Builds small art files as byte strings and, beside each, the grid of cells a reader should get
 * from it. ArtCorpus runs the builders in turn: the binary ones take cells from CorpusPicture,
 * store them as pairs or runs and derive the expected cells from the same picture, while the last
 * three spell out bytes and cells by hand. CorpusPalette6 feeds both the stored palettes and the
 * expected colours, so the two change together.
 */
#include "tests/support/art_corpus.h"

#include "tests/support/sauce_maker.h"

namespace {

// Most significant byte first: 0x103A6E gives 00 10 3A 6E, so a 24-bit colour fills its four-byte
// field with a leading zero.
std::string Be(std::uint32_t v) {
    std::string r;
    for (int i = 3; i >= 0; --i) r += static_cast<char>((v >> (8 * i)) & 0xff);
    return r;
}

std::uint32_t PaletteRgb(int colour) {
    return Rgb6(CorpusPalette6(colour, 0), CorpusPalette6(colour, 1), CorpusPalette6(colour, 2));
}

std::string Palette48() {
    std::string r;
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) r += static_cast<char>(CorpusPalette6(i, k));
    return r;
}

std::string Pairs(const std::vector<TGridCell>& cells) {
    std::string r;
    for (const TGridCell& c : cells) {
        r += static_cast<char>(c.Ch & 0xFF);
        r += static_cast<char>(c.Attr);
    }
    return r;
}

bool Same(const TGridCell& a, const TGridCell& b, bool ch, bool attr) {
    return (!ch || (a.Ch & 0xFF) == (b.Ch & 0xFF)) && (!attr || a.Attr == b.Attr);
}

// Runs of at most 64: both alike, then one character, then one attribute,
// else plain pairs until the next alike pair.
std::string CompressXBin(const std::vector<TGridCell>& cells) {
    std::string r;
    std::size_t i = 0;
    // Counts the cells from i on that match cell i in the chosen parts, itself included, so i must
    // be inside cells. It stops at 64 because the count is stored less one in six bits, below the
    // two that name the kind of run.
    const auto runOf = [&](bool ch, bool attr) {
        std::size_t n = 1;
        while (i + n < cells.size() && n < 64 && Same(cells[i], cells[i + n], ch, attr)) ++n;
        return n;
    };
    while (i < cells.size()) {
        // Tried first because such cells would also pass the two tests below, which spend a byte
        // per cell. The picture's opening 40 cells of 0xB1 in 0x25 become E7 B1 25, as 0xC0 | 39
        // is 0xE7.
        if (const std::size_t n = runOf(true, true); n >= 2) {
            r += static_cast<char>(0xC0 | (n - 1));
            r += Pairs({cells[i]});
            i += n;
        } else if (const std::size_t n1 = runOf(true, false); n1 >= 2) {
            r += static_cast<char>(0x40 | (n1 - 1));
            r += static_cast<char>(cells[i].Ch & 0xFF);
            for (std::size_t k = 0; k < n1; ++k) r += static_cast<char>(cells[i + k].Attr);
            i += n1;
        } else if (const std::size_t n2 = runOf(false, true); n2 >= 2) {
            r += static_cast<char>(0x80 | (n2 - 1));
            r += static_cast<char>(cells[i].Attr);
            for (std::size_t k = 0; k < n2; ++k) r += static_cast<char>(cells[i + k].Ch & 0xFF);
            i += n2;
        } else {
            r += '\0';  // a plain run of one pair
            r += Pairs({cells[i]});
            ++i;
        }
    }
    return r;
}

struct TXBinVariant {
    const char* Name;
    bool Palette, Font, Compressed, Chars512, NonBlink;
};

TCorpusPiece XBinPiece(const TXBinVariant& v) {
    constexpr int w = 40, h = 4;
    const std::vector<TGridCell> picture = CorpusPicture(w * h);
    // The flags must agree with the blocks appended below, since they alone tell which of palette
    // and font follow the header.
    std::uint8_t flags = 0;
    if (v.Palette) flags |= 1;
    if (v.Font) flags |= 2;
    if (v.Compressed) flags |= 4;
    if (v.NonBlink) flags |= 8;
    if (v.Chars512) flags |= 16;
    std::string b = std::string("XBIN\x1a", 5) + Le(w, 2) + Le(h, 2) + static_cast<char>(16) + static_cast<char>(flags);
    if (v.Palette) b += Palette48();
    if (v.Font) b += std::string((v.Chars512 ? 512 : 256) * 16, '\x55');
    b += v.Compressed ? CompressXBin(picture) : Pairs(picture);
    TCorpusPiece p{v.Name, b, w, v.NonBlink, {}};
    for (TGridCell c : picture) {
        // Attribute bit 3 here picks the upper half of the font: 'A' stored in 0x4A is expected as
        // character 321 in 0x42. This comes before the palette lookup, which must then use colour
        // 2 and not 10.
        if (v.Chars512 && (c.Attr & 8) != 0) {
            c.Ch = static_cast<std::uint16_t>(c.Ch + 256);
            c.Attr = static_cast<std::uint8_t>(c.Attr & ~8);
        }
        if (v.Palette) {
            c.Fg = PaletteRgb(c.Attr & 15);
            // Without blink the whole high nibble is background, so 0x9E gives colour 9. With
            // blink its top bit is not colour, and the same attribute gives 1.
            c.Bg = PaletteRgb(v.NonBlink ? c.Attr >> 4 : (c.Attr >> 4) & 7);
        }
        p.Cells.push_back(c);
    }
    return p;
}

TCorpusPiece BinPiece(const char* name, int width, bool record) {
    const std::vector<TGridCell> picture = CorpusPicture(static_cast<std::size_t>(width) * 3);
    std::string b = Pairs(picture);
    if (record) {
        TRecord r = Credits("bin at " + std::to_string(width), 0, 0, 1);
        r.DataType = 5;
        // The record holds half the width, 80 as 40, in one byte, so width must be even and at
        // most 510.
        r.FileType = static_cast<std::uint8_t>(width / 2);
        b = WithRecord(b, r);
    }
    return TCorpusPiece{name, b, width, record, picture};
}

TCorpusPiece AdfPiece() {
    const std::vector<TGridCell> picture = CorpusPicture(80 * 2);
    // 64 EGA entries; those the text colours take carry the corpus palette.
    std::string pal(192, '\0');
    // Index is the text colour, value its palette entry. Colour 6 goes to entry 20, so its
    // channels 24, 45, 2 land at bytes 60 to 62; entries without a text colour stay zero.
    constexpr int entries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) pal[static_cast<std::size_t>(3 * entries[i] + k)] = static_cast<char>(CorpusPalette6(i, k));
    TCorpusPiece p{"artworx.adf", "\x01" + pal + std::string(4096, '\x33') + Pairs(picture), 80, true, {}};
    for (TGridCell c : picture) {
        c.Fg = PaletteRgb(c.Attr & 15);
        c.Bg = PaletteRgb(c.Attr >> 4);
        p.Cells.push_back(c);
    }
    return p;
}

TCorpusPiece IdfPiece() {
    constexpr int w = 20;
    // A row of pairs, a run of 25 across the row's end, then pairs to fill.
    // The pair 1, 0 starts a run: the picture's plain pairs never are one.
    const auto plain = [](std::vector<TGridCell> cells) {
        for (TGridCell& c : cells)
            if (c.Ch == 1 && c.Attr == 0) c.Attr = 1;
        return cells;
    };
    std::vector<TGridCell> picture = plain(CorpusPicture(10));
    std::string data = Pairs(picture);
    const TGridCell run{'#', 0x9E};
    // Marker 1, 0, a two-byte count, then the pair to repeat. The explicit length keeps the
    // marker's zero byte. The run fills cells 10 to 34, crossing from the first row into the
    // second.
    data += std::string("\x01\x00", 2) + Le(25, 2) + Pairs({run});
    picture.insert(picture.end(), 25, run);
    const std::vector<TGridCell> tail = plain(CorpusPicture(25));
    data += Pairs(tail);
    picture.insert(picture.end(), tail.begin(), tail.end());
    // The corners are inclusive: column 19 and row 2 mean 20 by 3, the 10 + 25 + 25 cells above.
    // The literal is split so that the hex escape does not take in the 1.
    const std::string header = std::string("\x04" "1.4", 4) + Le(0, 2) + Le(0, 2) + Le(w - 1, 2) + Le(2, 2);
    TCorpusPiece p{"icedraw.idf", header + data + std::string(4096, '\x22') + Palette48(), w, true, {}};
    for (TGridCell c : picture) {
        c.Fg = PaletteRgb(c.Attr & 15);
        c.Bg = PaletteRgb(c.Attr >> 4);
        p.Cells.push_back(c);
    }
    return p;
}

TCorpusPiece TundraPiece() {
    constexpr std::uint32_t sea = 0x103A6E, foam = 0xE8F4F8, sand = 0xD2B48C, dusk = 0x5A2D82;
    std::string b = std::string("\x18TUNDRA24", 9);
    TCorpusPiece p{"tundra.tnd", "", 80, true, std::vector<TGridCell>(80 * 3)};
    const auto cell = [&](int col, int row, unsigned char ch, std::uint32_t fg, std::uint32_t bg) {
        const auto attr = static_cast<std::uint8_t>(NearestPcColour(fg) | NearestPcColour(bg) << 4);
        p.Cells[static_cast<std::size_t>(row) * 80 + col] = TGridCell{ch, attr, fg, bg};
    };
    // Both colours, then characters in them, a foreground change, a
    // background change, a move, and a row that wraps into the next.
    b += "\x06W" + Be(foam) + Be(sea);
    cell(0, 0, 'W', foam, sea);
    b += "av";
    cell(1, 0, 'a', foam, sea);
    cell(2, 0, 'v', foam, sea);
    b += "\x02" "e" + Be(sand);
    cell(3, 0, 'e', sand, sea);
    b += "\x04" "s" + Be(dusk);
    cell(4, 0, 's', sand, dusk);
    // Command 1 takes the row first, then the column, both from 0. x and y fill columns 78 and 79,
    // which sends z to the start of row 2.
    b += "\x01" + Be(1) + Be(78) + "xyz";
    cell(78, 1, 'x', sand, dusk);
    cell(79, 1, 'y', sand, dusk);
    cell(0, 2, 'z', sand, dusk);
    // Cells never written stay blank in the grid's default colours.
    for (TGridCell& c : p.Cells)
        if (c.Fg == NoRgb) c = TGridCell{};
    p.Bytes = b;
    return p;
}

// Cells for a text written from column 0 of row 0 in one attribute each
// piece, the rest blank.
void Text(std::vector<TGridCell>& cells, int width, int col, int row, const std::string& s, std::uint8_t attr) {
    for (std::size_t k = 0; k < s.size(); ++k)
        cells[static_cast<std::size_t>(row) * width + col + k] = TGridCell{static_cast<unsigned char>(s[k]), attr};
}

TCorpusPiece PcBoardPiece() {
    // The clear drops the text before it. @x07 with a small x still counts as a code, though no
    // text shows its colour; @XZZ has no hex digits, so it is expected as text.
    TCorpusPiece p{"colours.pcb", "gone@CLS@@X1FHarbour @X4Elights@x07\r\n@X8Ablink@XZZ", 80, false,
                   std::vector<TGridCell>(80 * 2)};
    Text(p.Cells, 80, 0, 0, "Harbour ", 0x1F);
    Text(p.Cells, 80, 8, 0, "lights", 0x4E);
    Text(p.Cells, 80, 0, 1, "blink@XZZ", 0x8A);
    return p;
}

TCorpusPiece AvatarPiece() {
    // ^L clears in attribute 3; ^V^A sets 0x1E (its bit 7 dropped from
    // 0x9E); ^Y repeats; ^V^B turns blink on; ^V^H moves; ^V^F moves right.
    const std::string b = std::string("junk\x0c", 5) + "sea" + "\x16\x01\x9e" + "ab" + "\x19-\x05" + "\x16\x02" +
                          "!" + "\x16\x08\x02\x03" + "X" + "\x16\x06" + "Y";
    TCorpusPiece p{"avatar.avt", b, 80, false, std::vector<TGridCell>(80 * 2)};
    // The clear blanks the row written so far in attribute 3 (black on
    // black, as blank as the rows never written).
    for (int c = 0; c < 80; ++c) p.Cells[static_cast<std::size_t>(c)] = TGridCell{' ', 3};
    // Goes over the blanks, so it must follow them. The repeat gives the five dashes, blink turns
    // 0x1E into 0x9E, and the move to row 2, column 3 counts from 1, so X is at column 2 of row 1
    // here.
    Text(p.Cells, 80, 0, 0, "sea", 3);
    Text(p.Cells, 80, 3, 0, "ab-----", 0x1E);
    Text(p.Cells, 80, 10, 0, "!", 0x9E);
    Text(p.Cells, 80, 2, 1, "X", 0x9E);
    Text(p.Cells, 80, 4, 1, "Y", 0x9E);
    return p;
}

}  // namespace

std::uint8_t CorpusPalette6(int colour, int channel) {
    // Colours 0 to 15 keep all channels within 0 to 63: colour 15 is 60, 18, 37. Channel 0 grows
    // with the colour, so no two are equal. channel must be 0 to 2.
    const int v[3] = {colour * 4, 63 - colour * 3, (colour * 11) % 64};
    return static_cast<std::uint8_t>(v[channel]);
}

std::vector<TGridCell> CorpusPicture(std::size_t count) {
    std::vector<TGridCell> cells;
    std::size_t k = 0;
    while (cells.size() < count) {
        // k is raised before seed is taken, so the first seed is 37: the picture opens with 3 + 37
        // = 40 cells of character 177 in 0x25. Phases 3 and 4 share the last branch.
        const auto phase = k++ % 5;
        const auto seed = static_cast<unsigned>(k * 37);
        if (phase == 0)  // one pair repeated, long enough for two runs sometimes
            cells.insert(cells.end(), 3 + seed % 70, TGridCell{static_cast<std::uint16_t>(176 + seed % 3),
                                                                static_cast<std::uint8_t>(seed % 256)});
        else if (phase == 1)  // one character in changing colours
            for (unsigned i = 0; i < 5; ++i)
                cells.push_back(TGridCell{219, static_cast<std::uint8_t>((seed + 29 * i) % 256)});
        else if (phase == 2)  // changing characters in one colour
            for (unsigned i = 0; i < 6; ++i)
                cells.push_back(TGridCell{static_cast<std::uint16_t>('a' + (seed + i) % 26),
                                          static_cast<std::uint8_t>(0x80 | seed % 128)});
        else  // all different, control bytes and 26 among them
            for (unsigned i = 0; i < 4; ++i)
                cells.push_back(TGridCell{static_cast<std::uint16_t>((seed * 7 + i * 13) % 256),
                                          static_cast<std::uint8_t>((seed * 3 + i * 71) % 256)});
    }
    // Groups go in whole, so the last may overshoot and is cut here. A smaller picture is
    // therefore the start of a larger one.
    cells.resize(count);
    return cells;
}

std::vector<TCorpusPiece> ArtCorpus() {
    std::vector<TCorpusPiece> corpus;
    const TXBinVariant xbins[] = {
        {"plain.xb", false, false, false, false, false},
        {"compressed.xb", false, false, true, false, false},
        {"palette.xb", true, false, false, false, true},
        {"palette_compressed_blink.xb", true, false, true, false, false},
        {"font.xb", false, true, false, false, false},
        {"font_palette_compressed.xb", true, true, true, false, true},
        {"chars512.xb", true, true, true, true, true},
        {"chars512_plain.xb", false, true, false, true, false},
    };
    for (const TXBinVariant& v : xbins) corpus.push_back(XBinPiece(v));
    corpus.push_back(BinPiece("wide.bin", 160, false));
    corpus.push_back(BinPiece("eighty.bin", 80, true));
    corpus.push_back(AdfPiece());
    corpus.push_back(IdfPiece());
    corpus.push_back(TundraPiece());
    corpus.push_back(PcBoardPiece());
    corpus.push_back(AvatarPiece());
    return corpus;
}
