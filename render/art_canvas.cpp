// The DOS-terminal canvas: escape sequences as art files use them (colours
// including the bright ranges, cursor moves, erases, save and restore), an
// immediate wrap at the right edge and a screen that scrolls down the canvas.
#include "render/art_canvas.h"

#include <algorithm>

#include "render/sauce.h"

namespace {

// Red and blue trade places between the two orders, and so do the mixtures containing just one of
// them: 1 becomes 4, 3 becomes 6.
constexpr std::uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr TCharInfo Blank{7, ' '};

bool IsParamChar(unsigned char b) { return (b >= '0' && b <= '9') || b == ';' || b == '?'; }

}  // namespace

// MaxRows is computed from the clamped Width, so Width must stay declared before it in the class;
// the lower bound of 1 also keeps the division from being by zero. A width of 80 gives 25000 rows.
TArtCanvas::TArtCanvas(int width)
    : Width(std::clamp(width, 1, static_cast<int>(SauceWidthMax))),
      MaxRows(static_cast<int>(CanvasCellsMax / static_cast<std::size_t>(Width))) {}

void TArtCanvas::Feed(std::string_view bytes) {
    for (const char b : bytes) {
        if (Ended) return;
        Feed(static_cast<unsigned char>(b));
    }
}

void TArtCanvas::Feed(unsigned char b) {
    if (Ended) return;
    switch (Mode) {
    case TCanvasMode::Text: Text(b); return;
    case TCanvasMode::Escape:
        // Any byte other than "[" ends the escape here and is swallowed with it.
        Mode = b == '[' ? TCanvasMode::Sequence : TCanvasMode::Text;
        Params.clear();
        return;
    case TCanvasMode::Sequence:
        if (IsParamChar(b)) {
            if (Params.size() < CanvasParamsMax) Params += static_cast<char>(b);
            return;
        }
        // Params is cleared only after Sequence has run, since the handlers take their numbers out
        // of it.
        Mode = TCanvasMode::Text;
        Sequence(b);
        Params.clear();
        return;
    }
}

TCharInfo TArtCanvas::At(int col, int row) const {
    if (col < 0 || col >= Width || row < 0) return Blank;
    const std::size_t i = static_cast<std::size_t>(row) * Width + col;
    return i < Cells.size() ? Cells[i] : Blank;
}

// Reading the range also empties it, so each change is reported once. When nothing changed, first
// and last are left as they were.
bool TArtCanvas::TakeDirty(int& first, int& last) {
    if (DirtyFirst < 0) return false;
    first = DirtyFirst;
    last = DirtyLast;
    DirtyFirst = DirtyLast = -1;
    return true;
}

void TArtCanvas::Touch(int row) {
    // -1 stands for no range and would win every min, so it is tested first; the max below needs
    // no such test.
    DirtyFirst = DirtyFirst < 0 ? row : std::min(DirtyFirst, row);
    DirtyLast = std::max(DirtyLast, row);
}

// Takes a screen row and turns it into a canvas row through Top. The cells grow on demand and the
// row is marked as changed even before the caller writes. The pointer holds only until the next
// call, which may reallocate Cells; it is null past MaxRows.
TCharInfo* TArtCanvas::Cell(int col, int row) {
    const int abs = Top + row;
    if (abs >= MaxRows) {
        Cut = true;
        return nullptr;
    }
    const std::size_t need = static_cast<std::size_t>(abs + 1) * Width;
    if (Cells.size() < need) Cells.resize(need, Blank);
    Rows = std::max(Rows, abs + 1);
    Touch(abs);
    return &Cells[static_cast<std::size_t>(abs) * Width + col];
}

void TArtCanvas::LineFeed() {
    // Row never passes 24: from there on Top moves instead. At 80 columns Top stops at 24975, and
    // later text then overwrites the last screen row.
    if (Row < CanvasScreenRows - 1) {
        ++Row;
        return;
    }
    // The screen scrolls down the canvas; at the canvas's end it stays.
    if (Top + CanvasScreenRows < MaxRows) {
        ++Top;
        Touch(Top + Row);
    } else {
        Cut = true;
    }
}

void TArtCanvas::Put(unsigned char ch) {
    if (TCharInfo* c = Cell(Col, Row)) *c = TCharInfo{Attr, ch};
    // The wrap happens as soon as the last column is filled, so a line feed straight after a full
    // line leaves an empty row.
    if (++Col < Width) return;
    Col = 0;
    LineFeed();
}

void TArtCanvas::Text(unsigned char b) {
    switch (b) {
    case 8: Col = std::max(0, Col - 1); return;
    // Moves to the next multiple of 8 without writing cells: column 3 goes to 8, and 8 goes to 16.
    case 9: Col = std::min(Width - 1, (Col / 8 + 1) * 8); return;
    case 10:  // a lone line feed starts a new line, as in text made on Unix
        Col = 0;
        LineFeed();
        return;
    case 13: Col = 0; return;
    case 26: Ended = true; return;
    case 27: Mode = TCanvasMode::Escape; return;
    default: Put(b); return;
    }
}

int TArtCanvas::NextParam() {
    std::size_t k = 0;
    long v = 0;
    while (k < Params.size() && Params[k] >= '0' && Params[k] <= '9') {
        // Capping at each step keeps the value in range however many digits there are.
        v = std::min(v * 10 + (Params[k] - '0'), 99999L);
        ++k;
    }
    Params.erase(0, k < Params.size() ? k + 1 : k);
    return static_cast<int>(v);
}

// Both ends are inclusive, and rows between the first and last are erased in full. Erased cells
// take the current attribute, so they can show a coloured background, unlike Blank.
void TArtCanvas::Erase(int fromCol, int fromRow, int toCol, int toRow) {
    for (int r = fromRow; r <= toRow; ++r) {
        // Rows never written stay unwritten: they are blank already.
        if (Top + r >= Rows) break;
        const int c0 = r == fromRow ? fromCol : 0;
        const int c1 = r == toRow ? toCol : Width - 1;
        for (int c = c0; c <= c1; ++c)
            if (TCharInfo* cell = Cell(c, r)) *cell = TCharInfo{Attr, ' '};
    }
}

void TArtCanvas::Sequence(unsigned char final) {
    const int last = CanvasScreenRows - 1;
    auto count = [&] { return std::max(1, NextParam()); };
    switch (final) {
    case 'A': Row = std::max(0, Row - count()); break;
    case 'B': Row = std::min(last, Row + count()); break;
    case 'C': Col = std::min(Width - 1, Col + count()); break;
    case 'D': Col = std::max(0, Col - count()); break;
    case 'E':
        Row = std::min(last, Row + count());
        Col = 0;
        break;
    case 'F':
        Row = std::max(0, Row - count());
        Col = 0;
        break;
    case 'G': Col = std::min(Width, count()) - 1; break;
    case 'H':
    case 'f': {
        // Two statements fix the order: each count() consumes a parameter, and the row comes
        // first.
        const int r = count();
        const int c = count();
        Row = std::min(CanvasScreenRows, r) - 1;
        Col = std::min(Width, c) - 1;
        break;
    }
    // Erases within the 25-row screen only, so rows already scrolled above Top stay. 2 also homes
    // the cursor; 0 and unknown values erase from the cursor to the end.
    case 'J': {
        const int how = NextParam();
        if (how == 1) {
            Erase(0, 0, Col, Row);
        } else if (how == 2) {
            Erase(0, 0, Width - 1, last);
            Col = Row = 0;
        } else {
            Erase(Col, Row, Width - 1, last);
        }
        break;
    }
    case 'K': {
        const int how = NextParam();
        // 0 erases from the cursor on, 1 up to and including the cursor, any other value the whole
        // row.
        Erase(how == 0 ? Col : 0, Row, how == 1 ? Col : Width - 1, Row);
        break;
    }
    case 'm': Rendition(); break;
    case 's':
        // Screen coordinates are saved, not canvas ones: after scrolling, "u" returns to the same
        // place on the screen, further down the canvas.
        SavedCol = Col;
        SavedRow = Row;
        break;
    case 'u':
        Col = SavedCol;
        Row = SavedRow;
        break;
    default: break;
    }
}

// Colours as art uses them: bit 7 is set by 5 and by the bright backgrounds,
// and a background code keeps it (it is the piece's bright background where
// the record asks for iCE colours, its blink where not).
void TArtCanvas::Rendition() {
    if (Params.empty()) {
        Attr = 7;
        return;
    }
    // Each code builds on the last: "1;33;44" turns 7 into 15, 14 and then 0x1E. Code 7 swaps the
    // colours but keeps both the bright bit and bit 7, so 0x1F becomes 0x79.
    while (!Params.empty()) {
        const int v = NextParam();
        if (v == 0)
            Attr = 7;
        else if (v == 1)
            Attr |= 8;
        else if (v == 5 || v == 6)
            Attr |= 128;
        else if (v == 7)
            Attr = static_cast<std::uint8_t>(((Attr >> 4) & 7) | ((Attr & 7) << 4) | (Attr & 136));
        else if (v == 22)
            Attr &= static_cast<std::uint8_t>(~8);
        else if (v == 25)
            Attr &= 127;
        else if (v >= 30 && v <= 37)
            Attr = static_cast<std::uint8_t>((Attr & ~7) | AnsiToPc[v - 30]);
        else if (v == 39)
            Attr = static_cast<std::uint8_t>((Attr & ~7) | 7);
        else if (v >= 40 && v <= 47)
            Attr = static_cast<std::uint8_t>((Attr & 0x8f) | AnsiToPc[v - 40] << 4);
        else if (v == 49)
            Attr &= 0x8f;
        else if (v >= 90 && v <= 97)
            Attr = static_cast<std::uint8_t>((Attr & ~7) | 8 | AnsiToPc[v - 90]);
        else if (v >= 100 && v <= 107)
            Attr = static_cast<std::uint8_t>((Attr & 15) | 128 | AnsiToPc[v - 100] << 4);
    }
}

int ArtWidth(std::string_view art, std::uint16_t recordWidth) {
    if (recordWidth > 0) return recordWidth;
    // Columns of the longest line: printed bytes and cursor-forward counts
    // between line ends; other sequences take no column.
    int longest = 0;
    int col = 0;
    for (std::size_t i = 0; i < art.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(art[i]);
        // Stops where Feed would end the art, so anything stored after the 26 does not widen the
        // piece.
        if (b == 26) break;
        if (b == 13 || b == 10) {
            col = 0;
            continue;
        }
        if (b == 27 && i + 1 < art.size() && art[i + 1] == '[') {
            std::size_t j = i + 2;
            int n = 0;
            while (j < art.size() && IsParamChar(static_cast<unsigned char>(art[j]))) {
                if (art[j] >= '0' && art[j] <= '9') n = std::min(n * 10 + (art[j] - '0'), 9999);
                ++j;
            }
            // "5C" adds 5 columns and a bare "C" adds 1.
            if (j < art.size() && art[j] == 'C') col += std::max(1, n);
            // Leaves i on the final byte, which the loop's own step then skips.
            i = j;
        } else {
            ++col;
        }
        longest = std::max(longest, col);
    }
    // A longest line above SauceWidthMax falls back to 80 and is not cut to the maximum; one of
    // 132 gives 132 if the maximum allows it.
    return longest > 80 && longest <= static_cast<int>(SauceWidthMax) ? longest : 80;
}
