/*
 * Settles what kind of art a file holds and turns it into cells or a size along one of two routes.
 * Grid formats are decoded straight from the file's data by their own readers. The others become
 * ANSI bytes, which a TArtCanvas plays to its end before its cells or row count are read. Both
 * routes start from the file and its parsed record, and data trouble travels in the result's
 * Problem text, not as a failure.
 */
#include "render/art_format.h"

#include "render/adf_art.h"
#include "render/art_canvas.h"
#include "render/avatar_art.h"
#include "render/bin_art.h"
#include "render/idf_art.h"
#include "render/pcboard_art.h"
#include "render/tundra_art.h"
#include "render/xbin_art.h"

namespace {

constexpr const char* CanvasCut = "taller than a canvas holds: the rest is not drawn";

struct TExtension {
    const char* Ext;
    TArtFormat Format;
};

constexpr TExtension Extensions[] = {
    {".ans", TArtFormat::Ansi},   {".asc", TArtFormat::Ansi},    {".diz", TArtFormat::Ansi},
    {".nfo", TArtFormat::Ansi},   {".txt", TArtFormat::Ansi},    {".ice", TArtFormat::Ansi},
    {".pcb", TArtFormat::PcBoard}, {".avt", TArtFormat::Avatar}, {".bin", TArtFormat::Bin},
    {".xb", TArtFormat::XBin},    {".xbin", TArtFormat::XBin},   {".adf", TArtFormat::Adf},
    {".idf", TArtFormat::Idf},    {".tnd", TArtFormat::Tundra},
};

// The extension must be given in lower case, since only the name is folded: "LOGO.ANS" matches
// ".ans". Folding covers A to Z alone, so the result does not depend on the locale.
bool EndsWithNoCase(std::string_view name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    const std::string_view tail = name.substr(name.size() - ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

// None here means the record does not settle the format, not that the file is no art; ArtFormatOf
// then goes on to the marks and the name. A character record with an unlisted file type ends up
// there too.
TArtFormat FromRecord(const TSauce& s) {
    if (!s.Present()) return TArtFormat::None;
    if (s.DataType == SauceDataBinaryText) return TArtFormat::Bin;
    if (s.DataType == SauceDataXBin) return TArtFormat::XBin;
    if (s.DataType != SauceDataCharacter) return TArtFormat::None;
    switch (s.FileType) {
    case SauceFileAscii:
    case SauceFileAnsi:
    case SauceFileAnsimation: return TArtFormat::Ansi;
    case SauceFilePcBoard: return TArtFormat::PcBoard;
    case SauceFileAvatar: return TArtFormat::Avatar;
    case SauceFileTundra: return TArtFormat::Tundra;
    default: return TArtFormat::None;
    }
}

// Cells copied this way keep NoRgb colours, so ShownGridCell shows them by attribute alone. Rows
// is the written height, so blank screen rows below the art are not copied.
TArtGrid FromCanvas(const TArtCanvas& canvas) {
    TArtGrid grid(canvas.Width);
    for (int r = 0; r < canvas.Rows; ++r)
        for (int c = 0; c < canvas.Width; ++c) {
            const TCharInfo ci = canvas.At(c, r);
            grid.Put(c, r, TGridCell{ci.Ch, ci.Attr});
        }
    if (canvas.Cut) grid.Note(CanvasCut);
    return grid;
}

}  // namespace

// The order matters: an XBin file named "x.ans" without a usable record is still read as XBin,
// because its mark is tested before the extension.
TArtFormat ArtFormatOf(std::string_view name, std::string_view file, const TSauce& sauce) {
    if (const TArtFormat f = FromRecord(sauce); f != TArtFormat::None) return f;
    if (IsXBin(file)) return TArtFormat::XBin;
    if (IsTundra(file)) return TArtFormat::Tundra;
    if (IsIdf(file)) return TArtFormat::Idf;
    for (const TExtension& e : Extensions)
        if (EndsWithNoCase(name, e.Ext)) return e.Format;
    return TArtFormat::None;
}

const char* ArtFormatName(TArtFormat format) {
    switch (format) {
    case TArtFormat::None: return "not text art";
    case TArtFormat::Ansi: return "ANSI";
    case TArtFormat::PcBoard: return "PCBoard";
    case TArtFormat::Avatar: return "Avatar";
    case TArtFormat::Bin: return "binary text";
    case TArtFormat::XBin: return "XBin";
    case TArtFormat::Adf: return "ArtWorx";
    case TArtFormat::Idf: return "iCE Draw";
    case TArtFormat::Tundra: return "Tundra Draw";
    }
    return "";
}

bool IsGridFormat(TArtFormat format) {
    return format == TArtFormat::Bin || format == TArtFormat::XBin || format == TArtFormat::Adf ||
           format == TArtFormat::Idf || format == TArtFormat::Tundra;
}

std::string CanvasBytes(TArtFormat format, std::string_view art) {
    if (format == TArtFormat::PcBoard) return PcBoardToAnsi(art);
    if (format == TArtFormat::Avatar) return AvatarToAnsi(art);
    return std::string(art);
}

// Takes the whole file, as SauceBinaryData picks out the data itself. The width and iCE flag are
// passed only for Bin; the other readers get nothing but the data. Any format outside IsGridFormat
// yields an empty grid with a note.
TArtGrid ReadGridArt(TArtFormat format, std::string_view file, const TSauce& sauce) {
    const std::string_view data = SauceBinaryData(file, sauce);
    switch (format) {
    case TArtFormat::Bin: return ReadBinArt(data, BinWidth(sauce), sauce.IceColours());
    case TArtFormat::XBin: return ReadXBin(data);
    case TArtFormat::Adf: return ReadAdf(data);
    case TArtFormat::Idf: return ReadIdf(data);
    case TArtFormat::Tundra: return ReadTundra(data);
    default: break;
    }
    TArtGrid none(80);
    none.Note("not a format read into cells");
    return none;
}

TArtSize MeasureArt(TArtFormat format, std::string_view file, const TSauce& sauce) {
    if (IsGridFormat(format)) {
        const TArtGrid grid = ReadGridArt(format, file, sauce);
        return TArtSize{grid.Width, grid.Rows, grid.Problem};
    }
    // Cutting at DataSize comes first, so the record is never drawn as text. The width is then
    // measured on the converted bytes, where colour codes have become escapes that take no
    // columns.
    const std::string bytes = CanvasBytes(format, file.substr(0, sauce.DataSize));
    TArtCanvas canvas(ArtWidth(bytes, sauce.Width()));
    canvas.Feed(bytes);
    return TArtSize{canvas.Width, canvas.Rows,
                    canvas.Cut ? CanvasCut : std::string()};
}

TArtGrid ReadArtCells(TArtFormat format, std::string_view file, const TSauce& sauce) {
    if (IsGridFormat(format)) return ReadGridArt(format, file, sauce);
    const std::string bytes = CanvasBytes(format, file.substr(0, sauce.DataSize));
    TArtCanvas canvas(ArtWidth(bytes, sauce.Width()));
    canvas.Feed(bytes);
    TArtGrid grid = FromCanvas(canvas);
    // The canvas keeps bit 7 in the attribute without knowing its meaning; only the record tells
    // whether it is a bright background or blink.
    grid.Ice = sauce.IceColours();
    return grid;
}
