// A replay of an art file by the program's art display: its parser and
// interpreter draw the file on a canvas of the replay's own (pipe colour
// codes, the escape subset, a lone LF turned into CR LF, the wrap after
// column 80, the end at byte 26).  Besides the resulting cells it
// records every place where the file breaks the rules for the issue's
// screens (escapes other than colours and cursor-forward, line ends after a
// full row, anything that would make an 80 x 25 terminal scroll).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace screens {

constexpr int kCols = 80;
constexpr int kRows = 25;

struct Cell {
    unsigned char ch = ' ';
    std::uint8_t attr = 7;
};

struct Replay {
    Cell cells[kRows][kCols];
    // Cells the file wrote a character into (a cursor-forward writes none).
    bool written[kRows][kCols] = {};
    int col = 1;  // cursor after the last byte, 1-based
    int row = 1;
    std::uint8_t attr = 7;
    int pipe_codes = 0;           // "|00".."|23" found in the visible part
    std::size_t visible_end = 0;  // offset of the first byte 26, or the size
    std::vector<std::string> faults;

    const Cell& at(int x, int y) const { return cells[y - 1][x - 1]; }
    bool WroteAt(int x, int y) const { return written[y - 1][x - 1]; }
    // The text of row y, characters only.
    std::string RowText(int y) const;
};

Replay ReplayArt(const std::string& bytes);

// Field found by the header scan, as the article page finds it.
struct Field {
    int x, y;
    std::uint8_t attr;
    int width;
};

// Runs of marker cells, row by row; a run may continue from column 80
// into column 1 of the next row.
std::vector<Field> FindMarkerRuns(const Replay& r, unsigned char marker);

}  // namespace screens
