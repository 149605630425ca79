// Art drawn as a DOS terminal shows it, onto a canvas of its own width that
// grows downwards: the cursor moves within a 25-row screen, and a line feed
// or a wrap on the screen's last row scrolls the screen down the canvas, so
// art taller than one screen keeps every row. Used for art from outside the
// magazine (files and packs the reader opens); the magazine's own screens go
// through the 80 x 25 interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/esc_parser.h"
#include "term/canvas.h"

inline constexpr int CanvasScreenRows = 25;
// Cells a canvas may hold; rows past it are dropped (a 160-column piece
// keeps 12500 rows).
inline constexpr std::size_t CanvasCellsMax = 2000000;
// Counts and positions past this are taken as this.
inline constexpr int CanvasParamMax = 99999;

// The canvas is the escape parser's sink.
class TArtCanvas : public TEscSinkBase {
public:
    int Width = 80;
    int MaxRows = 0;
    std::vector<TCharInfo> Cells;  // Width cells a row; grows as rows are written
    int Rows = 0;                  // rows that hold something written
    int Top = 0;                   // canvas row of the screen's first row
    int Col = 0;                   // cursor, 0-based, within the screen
    int Row = 0;
    std::uint8_t Attr = 7;
    int SavedCol = 0;
    int SavedRow = 0;
    TEscParser Parser;
    bool Ended = false;   // a byte 26 ended the art
    bool Cut = false;     // rows past MaxRows were dropped
    int DirtyFirst = -1;  // canvas rows changed since the last TakeDirty
    int DirtyLast = -1;

    explicit TArtCanvas(int width);

    void Feed(unsigned char b);
    void Feed(std::string_view bytes);
    // The cell at canvas column col and row (0-based); a blank past the end.
    TCharInfo At(int col, int row) const;
    // Rows changed since the last call, as [first, last]; false when none.
    bool TakeDirty(int& first, int& last);

    // The parser's sink.
    void Text(unsigned char b) { Put(b); }
    void Control(unsigned char b);
    void Csi(const TCsi& csi);

private:
    void Rendition(TCsiParams p);
    void Put(unsigned char ch);
    void LineFeed();
    void Erase(int fromCol, int fromRow, int toCol, int toRow);
    TCharInfo* Cell(int col, int row);
    void Touch(int row);
};

// The width a piece is drawn on: the record's, else the longest line of the
// art when it is wider than 80 columns (up to SauceWidthMax), else 80.
int ArtWidth(std::string_view art, std::uint16_t recordWidth);
