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

int Capped(std::int32_t v) { return std::min(v, CanvasParamMax); }

// The columns of the longest line: printed bytes and cursor-forward counts
// between line ends; other sequences take no column.
class TWidthSink : public TEscSinkBase {
public:
    int Longest = 0;
    int Col = 0;

    void Text(unsigned char) { Advance(1); }
    void Control(unsigned char b) {
        if (b == 13 || b == 10)
            Col = 0;
        else
            Advance(1);
    }
    void Csi(const TCsi& csi) {
        if (csi.Command == TCsiCommand::CursorForward) Advance(std::min(9999, TCsiParams(csi.Params).Count()));
    }
    void Advance(int n) {
        Col += n;
        Longest = std::max(Longest, Col);
    }
};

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

// A byte 26 ends the art wherever it stands, as in the art display.
void TArtCanvas::Feed(unsigned char b) {
    if (Ended) return;
    if (b == 26) {
        Ended = true;
        return;
    }
    Parser.Feed(b, *this);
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

void TArtCanvas::Control(unsigned char b) {
    switch (b) {
    case 8: Col = std::max(0, Col - 1); return;
    case 9: Col = std::min(Width - 1, (Col / 8 + 1) * 8); return;
    case 10:  // a lone line feed starts a new line, as in text made on Unix
        Col = 0;
        LineFeed();
        return;
    case 13: Col = 0; return;
    default: Put(b); return;
    }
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

void TArtCanvas::Csi(const TCsi& csi) {
    const int last = CanvasScreenRows - 1;
    TCsiParams p(csi.Params);
    auto count = [&] { return Capped(p.Count()); };
    switch (csi.Command) {
    case TCsiCommand::CursorUp: Row = std::max(0, Row - count()); break;
    case TCsiCommand::CursorDown: Row = std::min(last, Row + count()); break;
    case TCsiCommand::CursorForward: Col = std::min(Width - 1, Col + count()); break;
    case TCsiCommand::CursorBack: Col = std::max(0, Col - count()); break;
    case TCsiCommand::NextLine:
        Row = std::min(last, Row + count());
        Col = 0;
        break;
    case TCsiCommand::PreviousLine:
        Row = std::max(0, Row - count());
        Col = 0;
        break;
    case TCsiCommand::Column: Col = std::min(Width, count()) - 1; break;
    case TCsiCommand::Position: {
        const int r = count();
        const int c = count();
        Row = std::min(CanvasScreenRows, r) - 1;
        Col = std::min(Width, c) - 1;
        break;
    }
    case TCsiCommand::EraseScreen: {
        const int how = Capped(p.Next());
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
    case TCsiCommand::EraseLine: {
        const int how = Capped(p.Next());
        Erase(how == 0 ? Col : 0, Row, how == 1 ? Col : Width - 1, Row);
        break;
    }
    case TCsiCommand::Rendition: Rendition(p); break;
    case TCsiCommand::Save:
        SavedCol = Col;
        SavedRow = Row;
        break;
    case TCsiCommand::Restore:
        Col = SavedCol;
        Row = SavedRow;
        break;
    default: break;
    }
}

// Colours as art uses them: bit 7 is set by 5 and by the bright backgrounds,
// and a background code keeps it (it is the piece's bright background where
// the record asks for iCE colours, its blink where not).
void TArtCanvas::Rendition(TCsiParams p) {
    if (p.Empty()) {
        Attr = 7;
        return;
    }
    while (!p.Empty()) {
        const int v = Capped(p.Next());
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
    TEscParser parser;
    TWidthSink sink;
    EscFeedArt(parser, art, sink);
    const int longest = sink.Longest;
    return longest > 80 && longest <= static_cast<int>(SauceWidthMax) ? longest : 80;
}
