// The canvas: cursor moves, writes and clears on the cell model alone.
#include "term/canvas.h"

#include <algorithm>
#include <cstring>

void TCanvas::SetColour(std::uint8_t attr) { CurAttr = attr; }

void TCanvas::MoveCursor(std::uint8_t col, std::uint8_t row) {
    // The limits are the canvas's, not TopRow and BottomRow: row 0 becomes 1 and row 200 becomes
    // 25.
    CurRow = std::clamp<std::uint8_t>(row, 1, CanvasRows);
    CurCol = std::clamp<std::uint8_t>(col, 1, CanvasCols);
}

void TCanvas::ClearAll() {
    if (TopRow == 1 && BottomRow == CanvasRows)
        for (TConsoleLineRec& line : Cells.Rows)
            for (TCharInfo& cell : line.Cells) cell = TCharInfo{CurAttr, ' '};
    MoveCursor(1, TopRow);
}

void TCanvas::ClearToLineEnd() {
    // Starts with the cursor's own cell and leaves the cursor where it is.
    for (int c = CurCol; c <= CanvasCols; ++c) Cells.Rows[CurRow - 1].Cells[c - 1] = TCharInfo{CurAttr, ' '};
}

void TCanvas::PutChar(unsigned char c) {
    switch (c) {
    case 8:
        if (CurCol > 1) --CurCol;
        return;
    case 10: Down(); return;
    case 13: CurCol = 1; return;
    default: break;
    }
    Cells.Rows[CurRow - 1].Cells[CurCol - 1] = TCharInfo{CurAttr, c};
    if (CurCol < CanvasCols) {
        ++CurCol;
        return;
    }
    // The wrap comes at once, not with the next character: "AB" written from column 80 of row 3
    // puts A there, B in column 1 of row 4, and leaves the cursor in column 2.
    CurCol = 1;
    Down();
}

// The canvas never scrolls.
void TCanvas::Down() {
    // A cursor placed below BottomRow also stays on its row, and the line feed is counted.
    if (CurRow < BottomRow)
        ++CurRow;
    else
        ++Scrolled;
}

void TCanvas::PutText(const TText& s) {
    for (const unsigned char c : s) PutChar(c);
}

void TCanvas::PutLine(const TText& s) {
    // The line end shares the 255-character limit, so long texts lose it.
    PutText(s + TText("\r\n"));
}

// Attribute and cursor come back afterwards, but Scrolled does not: a text that fills column 80 of
// the bottom row still adds one.
void TCanvas::PutTextAt(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    const std::uint8_t oldAttr = CurAttr;
    const std::uint8_t oldCol = CurCol;
    const std::uint8_t oldRow = CurRow;
    MoveCursor(col, row);
    SetColour(attr);
    PutText(s);
    SetColour(oldAttr);
    MoveCursor(oldCol, oldRow);
}

unsigned char TCanvas::CellChar(std::uint8_t col, std::uint8_t row) const {
    if (col < 1 || col > CanvasCols || row < 1 || row > CanvasRows) return ' ';
    return Cells.Rows[row - 1].Cells[col - 1].Ch;
}

std::uint8_t TCanvas::CellAttr(std::uint8_t col, std::uint8_t row) const {
    // Cells has 50 rows, so rows 26 to 50 answer with their stored attribute, while CellChar gives
    // a blank there.
    if (col < 1 || col > CanvasCols || row < 1 || row > 50) return 7;
    return Cells.Rows[row - 1].Cells[col - 1].Attr;
}

void TCanvas::CaptureScreen(TConsoleImageRec& image) const {
    // Rows 26 to 50 and Reserved are left zero, so the image carries no stale bytes.
    std::memset(&image, 0, sizeof image);
    std::memcpy(image.Rows.Rows, Cells.Rows, CanvasRows * sizeof(TConsoleLineRec));
}

// The cursor ends on row 25 and the attribute is the last cell's, as after
// writing the image row by row.
void TCanvas::RepaintScreen(const TConsoleImageRec& image) {
    std::memcpy(Cells.Rows, image.Rows.Rows, CanvasRows * sizeof(TConsoleLineRec));
    MoveCursor(1, CanvasRows);
    CurAttr = Cells.Rows[CanvasRows - 1].Cells[CanvasCols - 1].Attr;
}

