// Console output: keeps the cell model in step with what is sent and batches
// the ANSI byte stream in a 1024-byte buffer, one write per flush.
#include "term/m_Output_Linux.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "text/text_helpers.h"

namespace {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;
constexpr std::size_t PendingSize = sizeof(TOutputLinux::Pending);

// Sends count bytes in one write. A short or failed write is not retried:
// the object carries on regardless.
void WriteOut(const std::uint8_t* bytes, std::size_t count) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
    static_cast<void>(written);
}

// ANSI colour digit for each PC colour number 0-7.
constexpr char AnsiDigits[] = "04261537";

void AddParam(TText& params, const TText& p) {
    if (!params.Empty()) params.Append(';');
    params.Append(p);
}

TText ColourParam(char kind, std::uint8_t colour) {
    TText p = TText::Of(static_cast<unsigned char>(kind));
    p.Append(static_cast<unsigned char>(AnsiDigits[colour & 7]));
    return p;
}

// The SGR sequence that turns a terminal showing attribute from into one
// showing to, with bit 7 as blink. After a reset both colours are named, so
// nothing is left to the terminal's own default colours (black on white in
// a light theme).
TText SgrChange(std::uint8_t from, std::uint8_t to, bool forceReset) {
    const std::uint8_t fg = to & 15;
    const std::uint8_t bg = to >> 4;
    std::uint8_t oldFg = from & 15;
    std::uint8_t oldBg = from >> 4;
    TText params;
    // The reset rule is part of the byte stream other terminals and tests see.
    const bool reset = forceReset || oldFg != 7 || fg == 7 || (oldBg > 7 && bg < 8);
    if (reset) {
        params = "0";
        oldFg = 7;
        oldBg = 0;
    }
    if (fg > 7 && oldFg < 8) {
        AddParam(params, "1");
        oldFg |= 8;
    }
    if ((bg & 8) != (oldBg & 8)) {
        AddParam(params, "5");
        oldBg |= 8;
    }
    if (reset || fg != oldFg) AddParam(params, ColourParam('3', fg));
    if (reset || bg != oldBg) AddParam(params, ColourParam('4', bg));
    return TText("\x1b[") + params + TText("m");
}

// The same with bit 7 as the bright half of the background: 40-47 for the
// dark backgrounds, 100-107 for the bright ones, and never blink.
TText SgrChangeBright(std::uint8_t from, std::uint8_t to, bool forceReset) {
    const std::uint8_t fg = to & 15;
    const std::uint8_t bg = to >> 4;
    std::uint8_t oldFg = from & 15;
    std::uint8_t oldBg = from >> 4;
    TText params;
    const bool reset = forceReset || oldFg != 7 || fg == 7;
    if (reset) {
        params = "0";
        oldFg = 7;
        oldBg = 0;
    }
    if (fg > 7 && oldFg < 8) {
        AddParam(params, "1");
        oldFg |= 8;
    }
    if (reset || fg != oldFg) AddParam(params, ColourParam('3', fg));
    if (reset || bg != oldBg) {
        TText p = bg > 7 ? TText("10") : TText("4");
        p.Append(static_cast<unsigned char>(AnsiDigits[bg & 7]));
        AddParam(params, p);
    }
    return TText("\x1b[") + params + TText("m");
}

// Control bytes a code page 437 terminal acts on even when it shows the
// others as pictures (the Linux console's display-control mode).
bool AlwaysControl(unsigned char c) {
    return c == 0 || c == 8 || c == 10 || c == 12 || c == 13 || c == 14 || c == 15 || c == 27;
}

}  // namespace

bool TermHasBrightBackgrounds(const char* term) {
    if (term == nullptr) return false;
    const std::string_view t = term;
    for (const std::string_view plain : {"linux", "vt1", "vt2", "dumb", "ansi", "cons"})
        if (t.starts_with(plain)) return false;
    return !t.empty();
}

TOutputLinux::TOutputLinux(bool enabled) : Enabled(enabled) {
    SetTerminalRaw(true);
    MeasureView();
    // "\e(U" makes the Linux console in 8-bit mode show bytes as code page
    // 437; UTF-8 terminals, which get the glyphs themselves, ignore it. The
    // cursor stays hidden but in the line editor.
    SendRaw(TText("\x1b(U") + SgrChange(7, 7, true) + TText("\x1b[?25l"));
    ClearAll();
}

TOutputLinux::~TOutputLinux() {
    QueueText("\x1b[0m\x1b[?25h");
    FlushOutput();
    SetTerminalRaw(false);
}

void TOutputLinux::SetTerminalRaw(bool on) {
    if (!on) {
        tcsetattr(STDOUT_FILENO, TCSANOW, &SavedTerm);
        return;
    }
    if (tcgetattr(STDOUT_FILENO, &SavedTerm) != 0) return;
    termios raw = SavedTerm;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
}

void TOutputLinux::WriteBytes(const std::uint8_t* bytes, std::size_t count) const {
    if (!Enabled || count == 0) return;
    if (Encoding == TTermEncoding::Cp437) {
        WriteOut(bytes, count);
        return;
    }
    // Room for a full pending buffer in its longest UTF-8 form, so a flush
    // stays one write; longer runs go out in chunks of that size.
    std::uint8_t utf8[PendingSize * Cp437Utf8Max];
    while (count > 0) {
        const std::size_t take = std::min(count, PendingSize);
        std::size_t len = 0;
        for (std::size_t i = 0; i < take; ++i) len += Cp437ToUtf8Char(bytes[i], utf8 + len);
        WriteOut(utf8, len);
        bytes += take;
        count -= take;
    }
}

void TOutputLinux::SendRaw(const TText& s) { WriteBytes(s.Chars, s.Length()); }

void TOutputLinux::QueueText(const TText& s) {
    for (const unsigned char c : s) {
        PendingGlyph.reset(PendingLen);
        Pending[PendingLen++] = c;
        if (PendingLen == PendingSize) FlushOutput();
    }
}

void TOutputLinux::QueueGlyph(unsigned char c) {
    PendingGlyph.set(PendingLen);
    Pending[PendingLen++] = c;
    if (PendingLen == PendingSize) FlushOutput();
}

void TOutputLinux::FlushOutput() {
    // A disabled object drops what it queued, so the buffer never overflows.
    if (Enabled && PendingLen > 0) {
        if (Encoding == TTermEncoding::Cp437) {
            WriteOut(Pending, PendingLen);
        } else {
            std::uint8_t utf8[PendingSize * Cp437Utf8Max];
            std::size_t len = 0;
            for (std::size_t i = 0; i < PendingLen; ++i)
                len += PendingGlyph.test(i) ? Cp437CellToUtf8(Pending[i], utf8 + len)
                                            : Cp437ToUtf8Char(Pending[i], utf8 + len);
            WriteOut(utf8, len);
        }
    }
    PendingLen = 0;
}

void TOutputLinux::FlushForWait() {
    if (CursorShown && Visible(CurCol, CurRow)) PlaceTermCursor(CurCol, CurRow, false);
    FlushOutput();
}

TText TOutputLinux::Sgr(std::uint8_t from, std::uint8_t to, bool forceReset) const {
    if (Bit7 == TBit7::Blink || (Bit7 == TBit7::BrightOrBlink && !BrightBackgrounds))
        return SgrChange(from, to, forceReset);
    if (BrightBackgrounds) return SgrChangeBright(from, to, forceReset);
    // Attributes that differ only in bit 7 look the same here.
    if (!forceReset && (from & 127) == (to & 127)) return TText();
    return SgrChange(from & 127, to & 127, forceReset);
}

TText TOutputLinux::ColourSequence(std::uint8_t attr) const {
    if (attr == CurAttr) return TText();
    return Sgr(CurAttr, attr, false);
}

TText TOutputLinux::FullColourSequence(std::uint8_t attr) const { return Sgr(7, attr, true); }

void TOutputLinux::PaintCells(int termCol, int termRow, const TCharInfo* cells, int count) {
    if (termRow < 1 || termRow > ViewRows || termCol < 1) return;
    QueueCursorTo(termCol, termRow);
    for (int i = 0; i < count && termCol + i <= ViewCols; ++i) {
        SetColour(cells[i].Attr);
        const unsigned char c = cells[i].Ch;
        // As in ShowCell: a code page 437 terminal would act on a control
        // byte or take 155 for a CSI, so those cells go out blank.
        const bool blank = Encoding == TTermEncoding::Cp437 && (c < 32 || c == 127 || c == 155);
        QueueGlyph(blank ? ' ' : c);
    }
    // The canvas cursor is not where the terminal's is now.
    TermKnown = false;
}

void TOutputLinux::SetBit7(TBit7 mode) {
    if (mode == Bit7) return;
    Bit7 = mode;
    QueueText(FullColourSequence(CurAttr));
}

void TOutputLinux::SetColour(std::uint8_t attr) {
    if (attr == CurAttr) return;
    QueueText(ColourSequence(attr));
    CurAttr = attr;
}

void TOutputLinux::SetPipeColour(std::uint8_t n) {
    // Where bit 7 is the bright half of the background, it is background too.
    const std::uint8_t kept = Bit7 == TBit7::Blink ? 7 : 15;
    if (n < 16)
        SetColour(static_cast<std::uint8_t>(n + 16 * ((CurAttr >> 4) & kept)));
    else
        SetColour(static_cast<std::uint8_t>(16 * (n - 16) + (CurAttr & 15)));
}

void TOutputLinux::QueueCursorTo(int termCol, int termRow) {
    QueueText(TText("\x1b[") + IntToText(termRow) + TText(";") + IntToText(termCol) + TText("H"));
    TermCol = termCol;
    TermRow = termRow;
    TermWrap = false;
    TermKnown = true;
}

bool TOutputLinux::Visible(int col, int row) const { return col + OffCol <= ViewCols && row + OffRow <= ViewRows; }

bool TOutputLinux::TermAtCanvasCursor() const {
    return TermKnown && !TermWrap && TermCol == CurCol + OffCol && TermRow == CurRow + OffRow;
}

// Makes the terminal's cursor stand on canvas cell (col, row), which must be
// visible. For a glyph, a wrap the terminal still owes counts when it lands
// there: the canvas's left edge is the terminal's, and the row below exists.
void TOutputLinux::PlaceTermCursor(int col, int row, bool forGlyph) {
    const int tc = col + OffCol;
    const int tr = row + OffRow;
    if (TermKnown && !TermWrap && TermCol == tc && TermRow == tr) return;
    if (forGlyph && TermKnown && TermWrap && tc == 1 && TermRow + 1 == tr && tr <= ViewRows) {
        TermCol = 1;
        TermRow = tr;
        TermWrap = false;
        return;
    }
    QueueCursorTo(tc, tr);
}

// The terminal side of writing c into canvas cell (col, row). Cells outside a
// small terminal are not sent at all.
void TOutputLinux::ShowCell(int col, int row, unsigned char c) {
    if (!Visible(col, row)) return;
    PlaceTermCursor(col, row, true);
    const bool control = Encoding == TTermEncoding::Cp437 && (c < 32 || c == 127);
    if (control && !AlwaysControl(c)) {
        // A code page 437 terminal acts on control bytes. Blank the cell, then
        // let the Linux console show the picture in its display-control mode;
        // other terminals ignore the byte. Where the cursor ends differs
        // between them, so it is placed anew before the next cell.
        QueueText(" ");
        QueueCursorTo(col + OffCol, row + OffRow);
        QueueText("\x1b[11m");
        QueueGlyph(c);
        QueueText("\x1b[10m");
        TermKnown = false;
        return;
    }
    // What even the console cannot show stays blank: the controls it always
    // acts on, and 155 (the cent sign), which it takes for a CSI.
    QueueGlyph(control || (Encoding == TTermEncoding::Cp437 && c == 155) ? ' ' : c);
    if (TermCol < ViewCols)
        ++TermCol;
    else
        TermWrap = true;
}

void TOutputLinux::MoveCursor(std::uint8_t col, std::uint8_t row) {
    if (row == 0) row = 1;
    if (row > ScreenRows) row = ScreenRows;
    if (col == 0) col = 1;
    if (col > ScreenCols) col = ScreenCols;
    // Sent even when the cursor already stands there.
    if (Visible(col, row)) QueueCursorTo(col + OffCol, row + OffRow);
    CurCol = col;
    CurRow = row;
}

// Clears the terminal in the current attribute. With margins around the
// canvas, those stay black: the whole terminal is cleared in black first and
// the canvas rows are then erased in the attribute's background.
void TOutputLinux::EraseView() {
    const bool margins = ViewCols > ScreenCols || ViewRows > ScreenRows;
    if (!margins || ((CurAttr >> 4) & 7) == 0) {
        QueueText("\x1b[2J");
        return;
    }
    QueueText(Sgr(CurAttr, 7, true) + TText("\x1b[2J") + Sgr(7, CurAttr, true));
    for (int r = 1; r <= ScreenRows; ++r)
        if (Visible(1, r)) {
            QueueCursorTo(1 + OffCol, r + OffRow);
            QueueText(TText("\x1b[") + IntToText(ScreenCols) + TText("X"));
        }
}

void TOutputLinux::ClearAll() {
    if (TopRow == 1 && BottomRow == ScreenRows) {
        EraseView();
        for (TConsoleLineRec& line : Cells.Rows)
            for (TCharInfo& cell : line.Cells) cell = TCharInfo{CurAttr, ' '};
    }
    MoveCursor(1, TopRow);
}

// The model follows the terminal here: the cells from the cursor to column
// 80 become blanks in the current attribute. Past the canvas's right edge
// nothing is erased, so a margin keeps its black.
void TOutputLinux::ClearToLineEnd() {
    for (int c = CurCol; c <= ScreenCols; ++c) Cells.Rows[CurRow - 1].Cells[c - 1] = TCharInfo{CurAttr, ' '};
    if (!Visible(CurCol, CurRow)) return;
    PlaceTermCursor(CurCol, CurRow, false);
    if (OffCol + ScreenCols >= ViewCols)
        QueueText("\x1b[K");
    else
        QueueText(TText("\x1b[") + IntToText(ScreenCols + 1 - CurCol) + TText("X"));
}

// Controls move the canvas cursor and are sent only where the terminal's
// cursor, moved by the same byte, ends where the canvas cursor does;
// otherwise the terminal's cursor is placed before the next cell.
void TOutputLinux::PutChar(unsigned char c) {
    switch (c) {
    case 8:
        if (TermAtCanvasCursor() && (CurCol > 1 || OffCol == 0)) {
            QueueText(TText::Of(8));
            if (TermCol > 1) --TermCol;
        }
        if (CurCol > 1) --CurCol;
        return;
    case 10:
        if (CurRow >= BottomRow) return;  // the canvas never scrolls
        if (TermAtCanvasCursor() && TermRow < ViewRows) {
            QueueText(TText::Of(10));
            ++TermRow;
        }
        ++CurRow;
        return;
    case 13:
        if (TermKnown && OffCol == 0 && TermRow == CurRow + OffRow) {
            QueueText(TText::Of(13));
            TermCol = 1;
            TermWrap = false;
        }
        CurCol = 1;
        return;
    default: break;
    }
    ShowCell(CurCol, CurRow, c);
    Cells.Rows[CurRow - 1].Cells[CurCol - 1] = TCharInfo{CurAttr, c};
    if (CurCol < ScreenCols) {
        ++CurCol;
        return;
    }
    // The canvas cursor wraps at once; the buffer itself never scrolls.
    CurCol = 1;
    if (CurRow < BottomRow) ++CurRow;
}

void TOutputLinux::PutText(const TText& s) {
    for (const unsigned char c : s) PutChar(c);
}

void TOutputLinux::PutLine(const TText& s) {
    // The line end shares the 255-character limit, so long texts lose it.
    const TText line = s + TText("\r\n");
    for (const unsigned char c : line) PutChar(c);
}

void TOutputLinux::PutTextAt(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    const std::uint8_t oldAttr = CurAttr;
    const std::uint8_t oldCol = CurCol;
    const std::uint8_t oldRow = CurRow;
    MoveCursor(col, row);
    SetColour(attr);
    PutText(s);
    SetColour(oldAttr);
    MoveCursor(oldCol, oldRow);
}

void TOutputLinux::PutPiped(const TText& s) {
    for (std::size_t i = 1; i <= s.Length(); ++i) {
        const unsigned char c = s.At(i);
        if (c != PipeMark) {
            PutChar(c);
            continue;
        }
        const TText code = s.Sub(i + 1, 2);
        const auto n = static_cast<std::uint8_t>(TextToInt(code));
        const bool colour = code == TText("00") || (n >= 1 && n <= 23 && code.At(1) != '&' && code.At(1) != '$');
        if (!colour) {
            PutChar(c);
            continue;
        }
        SetPipeColour(n);
        i += 2;
    }
}

std::uint8_t TOutputLinux::CellAttr(std::uint8_t col, std::uint8_t row) const {
    // Outside the buffer there is no cell; answer the default attribute.
    if (col < 1 || col > ScreenCols || row < 1 || row > 50) return 7;
    return Cells.Rows[row - 1].Cells[col - 1].Attr;
}

void TOutputLinux::CaptureScreen(TConsoleImageRec& image) const {
    std::memset(&image, 0, sizeof image);
    std::memcpy(image.Rows.Rows, Cells.Rows, ScreenRows * sizeof(TConsoleLineRec));
}

// One row of the model as it stands, from column 1; the characters do not
// move the canvas cursor.
void TOutputLinux::DrawRow(int row) {
    for (int col = 1; col <= ScreenCols && Visible(col, row); ++col) {
        const TCharInfo& cell = Cells.Rows[row - 1].Cells[col - 1];
        SetColour(cell.Attr);
        ShowCell(col, row, cell.Ch);
    }
}

void TOutputLinux::RepaintScreen(TConsoleImageRec image) {
    for (std::uint8_t r = 1; r <= ScreenRows; ++r) {
        MoveCursor(1, r);
        Cells.Rows[r - 1] = image.Rows.Rows[r - 1];
        DrawRow(r);
    }
}

void TOutputLinux::MeasureView() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        ViewCols = ws.ws_col;
        ViewRows = ws.ws_row;
    } else {
        ViewCols = ScreenCols;
        ViewRows = ScreenRows;
    }
    OffCol = std::max(0, (ViewCols - ScreenCols) / 2);
    OffRow = std::max(0, (ViewRows - ScreenRows) / 2);
}

bool TOutputLinux::ViewTooSmall() const { return ViewCols < ScreenCols || ViewRows < ScreenRows; }

void TOutputLinux::Refresh() {
    const std::uint8_t attr = CurAttr;
    // The terminal's own state is unknown here (a resize may have moved its
    // cursor, a shell may have reset it): charset, cursor, colours anew.
    QueueText(TText("\x1b(U") + TText(CursorShown ? "\x1b[?25h" : "\x1b[?25l") + Sgr(7, 7, true) + TText("\x1b[2J"));
    CurAttr = 7;
    TermKnown = false;
    for (int r = 1; r <= ScreenRows; ++r) DrawRow(r);
    SetColour(attr);
    if (Visible(CurCol, CurRow)) QueueCursorTo(CurCol + OffCol, CurRow + OffRow);
}

void TOutputLinux::ShowCursor(bool on) {
    if (on == CursorShown) return;
    CursorShown = on;
    QueueText(on ? "\x1b[?25h" : "\x1b[?25l");
}
