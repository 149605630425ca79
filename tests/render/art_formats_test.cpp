// The readers of every text-art format held to the corpus, cell for cell;
// the record deciding the format over the name; damaged files read as far
// as they go; colours mapped to what a terminal offers.
#include <gtest/gtest.h>

#include <string>

#include "render/art_format.h"
#include "render/xbin_art.h"
#include "tests/support/art_corpus.h"
#include "tests/support/sauce_maker.h"

namespace {

// Runs byte strings through record, format choice and cell reader, and compares the grid that
// comes out. Intact corpus pieces must match in size and in each cell with no problem reported,
// while cut or contradictory files must report one and keep the rows they could fill. A table of
// misleading names pins how the format is chosen. The colour test needs no file: it checks the
// palette searches and how a single cell is shown at a given colour depth.
std::string FirstDifference(const TArtGrid& got, const TCorpusPiece& want) {
    // Visits only the wanted cells, so a grid with extra rows passes here; the caller has to
    // compare Width and Rows itself. An empty result means no difference.
    for (int r = 0; r < want.Rows(); ++r)
        for (int c = 0; c < want.Width; ++c) {
            // Wanted cells lie row by row: column 3 of row 2 at width 80 is index 163. At takes
            // the column first.
            const TGridCell w = want.Cells[static_cast<std::size_t>(r) * want.Width + c];
            const TGridCell g = got.At(c, r);
            if (!(g == w))
                return "(" + std::to_string(c) + "," + std::to_string(r) + ") got " + std::to_string(g.Ch) + "/" +
                       std::to_string(g.Attr) + "/" + std::to_string(g.Fg) + "/" + std::to_string(g.Bg) + " want " +
                       std::to_string(w.Ch) + "/" + std::to_string(w.Attr) + "/" + std::to_string(w.Fg) + "/" +
                       std::to_string(w.Bg);
        }
    return "";
}

TArtGrid Read(const std::string& name, const std::string& bytes, TArtFormat* format = nullptr) {
    // The record is read first because both the format choice and the cell reader take it.
    const TSauce s = ReadSauce(bytes);
    const TArtFormat f = ArtFormatOf(name, bytes, s);
    if (format != nullptr) *format = f;
    return ReadArtCells(f, bytes, s);
}

}  // namespace

TEST(ArtFormats, EveryPieceOfTheCorpusDrawsCellForCell) {
    const std::vector<TCorpusPiece> corpus = ArtCorpus();
    // With an empty corpus the loop below would pass without checking anything.
    ASSERT_GE(corpus.size(), 15u);
    for (const TCorpusPiece& p : corpus) {
        SCOPED_TRACE(p.Name);
        const TArtGrid g = Read(p.Name, p.Bytes);
        EXPECT_EQ(g.Width, p.Width);
        EXPECT_EQ(g.Rows, p.Rows());
        EXPECT_EQ(g.Ice, p.Ice);
        EXPECT_EQ(g.Problem, "");
        EXPECT_EQ(FirstDifference(g, p), "");
    }
}

TEST(ArtFormats, TheRecordDecidesWhereTheNameLies) {
    TRecord bin = Credits("bin", 0, 0);
    // For this data type the width comes from the file type, at two columns a unit.
    bin.DataType = 5;
    bin.FileType = 2;  // four columns
    TRecord pcb = Credits("pcb");
    pcb.FileType = 4;
    TRecord tundra = Credits("tnd");
    tundra.FileType = 8;
    // Literals are split after \x07 because a following b, c, d or e would be read as one more hex
    // digit. Lengths are given so that zero bytes do not end the string early.
    const struct {
        const char* Name;
        std::string Bytes;
        TArtFormat Format;
        int Width;
    } cases[] = {
        {"lies.ans", WithRecord(std::string("a\x07" "b\x07" "c\x07" "d\x07" "e\x07", 10), bin), TArtFormat::Bin, 4},
        {"lies.bin", WithRecord("\x1b[31mred", Credits("ansi")), TArtFormat::Ansi, 80},
        {"lies.txt", WithRecord("@X1Fblue", pcb), TArtFormat::PcBoard, 80},
        {"lies.asc", WithRecord(std::string("\x18TUNDRA24", 9) + "t", tundra), TArtFormat::Tundra, 80},
        {"no-record.ans", std::string("XBIN\x1a\x02\x00\x01\x00\x10\x00" "a\x07" "b\x07", 15), TArtFormat::XBin, 2},
        {"no-record", std::string("\x18TUNDRA24", 9) + "t", TArtFormat::Tundra, 80},
        {"PIECE.XB", std::string("XBIN\x1a\x01\x00\x01\x00\x10\x00" "a\x07", 13), TArtFormat::XBin, 1},
        {"cover.png", "\x89PNG", TArtFormat::None, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TArtFormat f{};
        const TArtGrid g = Read(c.Name, c.Bytes, &f);
        EXPECT_EQ(f, c.Format);
        // No reader applies to None, so the 80 in that row is not compared.
        if (f != TArtFormat::None) {
            EXPECT_EQ(g.Width, c.Width);
        }
    }
    // The first binary cells are those before the record, 26s among them.
    TArtFormat f{};
    // Ten bytes are five pairs of character and attribute. At width 4 the fourth, d, ends row 0
    // and e starts row 1.
    const TArtGrid g = Read("lies.ans", cases[0].Bytes, &f);
    EXPECT_EQ(g.At(3, 0).Ch, 'd');
    EXPECT_EQ(g.At(0, 1).Ch, 'e');
    EXPECT_EQ(ReadSauce(cases[0].Bytes).Problem, "");
}

TEST(ArtFormats, DamagedFilesDrawWhatTheyHoldAndSaySo) {
    const std::string xbin = std::string("XBIN\x1a", 5);
    // short.xb claims 2 by 5 cells but holds two and a lone byte, so one row counts. nofont.xb
    // announces a font 16 bytes high, 4096 bytes for 256 characters, and brings 100. backwards.idf
    // puts its last column, 2, before its first, 9.
    const struct {
        const char* Name;
        std::string Bytes;
        int Rows;
    } cases[] = {
        {"zero.xb", xbin + std::string("\x00\x00\x05\x00\x10\x00", 6), 0},
        {"wide.xb", xbin + std::string("\xff\xff\x05\x00\x10\x00", 6) + "ab", 0},
        {"short.xb", xbin + std::string("\x02\x00\x05\x00\x10\x00", 6) + "a\x07" "b\x07" "c", 1},
        {"nopalette.xb", xbin + std::string("\x02\x00\x05\x00\x10\x01", 6) + "abc", 0},
        {"nofont.xb", xbin + std::string("\x02\x00\x05\x00\x10\x02", 6) + std::string(100, 'f'), 0},
        {"bigfont.xb", xbin + std::string("\x02\x00\x05\x00\x40\x02", 6) + std::string(100, 'f'), 0},
        {"runcut.xb", xbin + std::string("\x02\x00\x05\x00\x10\x04", 6) + "\xc5", 0},
        {"half.bin", "a\x07" "b", 1},
        {"cut.adf", "\x01" + std::string(100, '\0'), 0},
        {"cut.idf", std::string("\x04" "1.4", 4) + std::string(200, '\0'), 0},
        {"backwards.idf", std::string("\x04" "1.4", 4) + std::string("\x09\x00\x00\x00\x02\x00\x00\x00", 8) +
                              std::string(4144, '\0'), 0},
        {"cmdcut.tnd", std::string("\x18TUNDRA24", 9) + "ab\x01\x00\x00", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TArtGrid g = Read(c.Name, c.Bytes);
        EXPECT_NE(g.Problem, "");
        EXPECT_EQ(g.Rows, c.Rows);
    }
}

TEST(ArtFormats, ATundraMoveFarDownStopsAtTheCellCap) {
    // The move names row 0x7FFFFFFF, which at 80 columns would need over 171 billion cells. The
    // grid has to stop at GridCellsMax and report it.
    const std::string far = std::string("\x18TUNDRA24", 9) + "a" + std::string("\x01\x7f\xff\xff\xff\x00\x00\x00\x00", 9) + "b";
    const TArtGrid g = Read("far.tnd", far);
    EXPECT_LE(g.Cells.size(), GridCellsMax);
    EXPECT_NE(g.Problem, "");
}

TEST(ArtColours, NearestColoursOfEachDepth) {
    EXPECT_EQ(NearestPcColour(0xAA5500), 6);
    EXPECT_EQ(NearestPcColour(0xF0F0F0), 15);
    EXPECT_EQ(NearestPcColour(0x5050F0), 9);
    // The second argument limits the search to the first 8 colours, so bright blue 9 gives way to
    // dark blue 1.
    EXPECT_EQ(NearestPcColour(0x5050F0, 8), 1);
    // Cube entries are 16 + 36r + 6g + b with steps 0 to 5: pure red is 16 + 180 = 196, and
    // 0x5F87AF has steps 1, 2, 3, giving 67. 0x808080 lies on the grey ramp at 8 + 10 * 12, entry
    // 232 + 12 = 244.
    EXPECT_EQ(Nearest256(0xFF0000), 196);
    EXPECT_EQ(Nearest256(0x000000), 16);
    EXPECT_EQ(Nearest256(0x808080), 244);
    EXPECT_EQ(Nearest256(0x5F87AF), 67);
    // Starts at 16 because black already resolves to 16 above, not to 0. The counter is an int,
    // since a byte could not reach 256 to end the loop.
    for (int i = 16; i < 256; ++i) EXPECT_EQ(Nearest256(Colour256(static_cast<std::uint8_t>(i))), i) << i;

    // The cell's own colours, dark blue on near white, contradict its attribute, white on blue
    // with the top bit set, so the results show which of the two was used.
    const TGridCell sea{'~', 0x9F, 0x2020B0, 0xE0E0FF};
    // 16 colours: the nearest PC colours; without iCE the background is one
    // of the dark eight and bit 7 stays the file's blink.
    EXPECT_EQ(ShownGridCell(sea, true, TColourDepth::Sixteen), (TShownCell{0xF1, '~'}));
    // The same 0xF1 reached another way: with iCE the F is background 15, here it is background 7
    // plus the top bit of 0x9F. With 0x1F that bit is clear and the result is 0x71.
    EXPECT_EQ(ShownGridCell(sea, false, TColourDepth::Sixteen), (TShownCell{0xF1, '~'}));
    EXPECT_EQ(ShownGridCell(TGridCell{'~', 0x1F, 0x2020B0, 0xE0E0FF}, false, TColourDepth::Sixteen),
              (TShownCell{0x71, '~'}));
    EXPECT_EQ(ShownGridCell(sea, true, TColourDepth::Direct), (TShownCell{0xF1, '~', 0x2020B0, 0xE0E0FF}));
    // A cell without colours of its own keeps its attribute; the second half
    // of a 512-character font shows as the first.
    EXPECT_EQ(ShownGridCell(TGridCell{256 + 'A', 0x1E}, false, TColourDepth::Direct), (TShownCell{0x1E, 'A'}));
}
