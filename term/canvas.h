// The canvas: the 80 x 25 cells the program draws on, with its cursor and
// attribute. A plain value: the terminal shows one (TOutput), and the checker
// and the tests draw on their own.
#pragma once

#include <cstdint>

#include "text/text_value.h"

struct TCharInfo {
    std::uint8_t Attr;
    std::uint8_t Ch;
};

struct TConsoleLineRec {
    TCharInfo Cells[80];  // columns 1..80 at index 0..79
};

struct TConsoleScreenRec {
    TConsoleLineRec Rows[50];  // rows 1..50 at index 0..49
};

struct TConsoleImageRec {
    TConsoleScreenRec Rows;
    std::uint8_t Reserved[7];
};

inline constexpr int CanvasCols = 80;
inline constexpr int CanvasRows = 25;

class TCanvas {
public:
    std::uint8_t CurAttr = 7;
    std::uint8_t TopRow = 1;
    std::uint8_t BottomRow = 25;
    std::uint8_t CurCol = 1;
    std::uint8_t CurRow = 1;
    // Line feeds and wraps on the bottom row: the terminal scrolls a row
    // for each, the cells do not.
    std::uint32_t Scrolled = 0;
    TConsoleScreenRec Cells{};

    void SetColour(std::uint8_t attr);
    // Clamps to columns 1-80 and rows 1-25.
    void MoveCursor(std::uint8_t col, std::uint8_t row);
    void ClearAll();
    void ClearToLineEnd();
    // A character at the cursor; backspace, line feed and carriage return
    // move it. The canvas never scrolls.
    void PutChar(unsigned char c);
    void PutText(const TText& s);
    void PutLine(const TText& s);
    void PutTextAt(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s);
    // The character at a cell; a blank outside the canvas.
    unsigned char CellChar(std::uint8_t col, std::uint8_t row) const;
    // Outside columns 1-80 and rows 1-50 there is no cell: the answer is 7.
    std::uint8_t CellAttr(std::uint8_t col, std::uint8_t row) const;
    void CaptureScreen(TConsoleImageRec& image) const;
    void RepaintScreen(const TConsoleImageRec& image);

private:
    void Down();
};
