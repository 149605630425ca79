// Which text-art format a file holds, and the piece read into cells. The
// description record's data type and file type decide first (a record says
// what the file is when its name does not), then the marks binary formats
// begin with, then the name's extension.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/art_grid.h"
#include "render/sauce.h"

enum class TArtFormat : std::uint8_t {
    None,     // not text art
    Ansi,     // ANSI escapes in code page 437 text (also .asc, .nfo, .diz: plain text is drawn the same way)
    PcBoard,  // @X colour codes
    Avatar,   // Avatar/0 codes
    Bin,
    XBin,
    Adf,
    Idf,
    Tundra,
};

TArtFormat ArtFormatOf(std::string_view name, std::string_view file, const TSauce& sauce);

// The format's name for the list and the credits ("ANSI", "XBin", ...).
const char* ArtFormatName(TArtFormat format);

// Formats read straight into cells rather than drawn through the ANSI canvas.
bool IsGridFormat(TArtFormat format);

// The bytes an ANSI-like format gives the canvas (its codes as ANSI).
std::string CanvasBytes(TArtFormat format, std::string_view art);

// The cells of a grid format (file is the whole file, record included).
TArtGrid ReadGridArt(TArtFormat format, std::string_view file, const TSauce& sauce);

// The size a piece draws at and what is wrong with its data, for a list:
// ANSI-like formats measured on the canvas alone, without a grid.
struct TArtSize {
    int Width = 80;
    int Rows = 0;
    std::string Problem;
};
TArtSize MeasureArt(TArtFormat format, std::string_view file, const TSauce& sauce);

// The whole piece in cells, whatever its format: ANSI-like ones drawn on a
// canvas of the width ArtWidth gives.
TArtGrid ReadArtCells(TArtFormat format, std::string_view file, const TSauce& sauce);
