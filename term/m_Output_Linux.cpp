// Console output: keeps the cell model in step with what is sent and batches
// the ANSI byte stream in a 1024-byte buffer, one write per flush.
#include "term/m_Output_Linux.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "text/text_helpers.h"

namespace {

constexpr std::uint8_t ScreenCols = 80;
constexpr std::uint8_t ScreenRows = 25;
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

}  // namespace

TOutputLinux::TOutputLinux(bool enabled) : Enabled(enabled) {
    SetTerminalRaw(true);
    // "\e(U" makes the Linux console in 8-bit mode show bytes as code page
    // 437; UTF-8 terminals, which get the glyphs themselves, ignore it.
    SendRaw("\x1b(U\x1b[0m");
    ClearAll();
}

TOutputLinux::~TOutputLinux() {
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
        Pending[PendingLen++] = c;
        if (PendingLen == PendingSize) FlushOutput();
    }
}

void TOutputLinux::FlushOutput() {
    // A disabled object drops what it queued, so the buffer never overflows.
    WriteBytes(Pending, PendingLen);
    PendingLen = 0;
}

TText TOutputLinux::ColourSequence(std::uint8_t attr) const {
    if (attr == CurAttr) return TText();
    const std::uint8_t fg = attr & 15;
    const std::uint8_t bg = attr >> 4;
    std::uint8_t oldFg = CurAttr & 15;
    std::uint8_t oldBg = CurAttr >> 4;
    TText params;
    // The reset rule is part of the byte stream other terminals and tests see.
    if (oldFg != 7 || fg == 7 || (oldBg > 7 && bg < 8)) {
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
    if (fg != oldFg) AddParam(params, ColourParam('3', fg));
    if (bg != oldBg) AddParam(params, ColourParam('4', bg));
    return TText("\x1b[") + params + TText("m");
}

void TOutputLinux::SetColour(std::uint8_t attr) {
    if (attr == CurAttr) return;
    QueueText(ColourSequence(attr));
    CurAttr = attr;
}

void TOutputLinux::SetPipeColour(std::uint8_t n) {
    if (n < 16) SetColour(static_cast<std::uint8_t>(n + 16 * ((CurAttr >> 4) & 7)));
    else SetColour(static_cast<std::uint8_t>(16 * (n - 16) + (CurAttr & 15)));
}

void TOutputLinux::MoveCursor(std::uint8_t col, std::uint8_t row) {
    if (row == 0) row = 1;
    if (row > ScreenRows) row = ScreenRows;
    if (col == 0) col = 1;
    if (col > ScreenCols) col = ScreenCols;
    QueueText(TText("\x1b[") + IntToText(row) + TText(";") + IntToText(col) + TText("H"));
    FlushOutput();
    CurCol = col;
    CurRow = row;
}

void TOutputLinux::ClearAll() {
    FlushOutput();
    if (TopRow == 1 && BottomRow == ScreenRows) {
        QueueText("\x1b[2J");
        for (TConsoleLineRec& line : Cells.Rows)
            for (TCharInfo& cell : line.Cells) cell = TCharInfo{CurAttr, ' '};
    }
    MoveCursor(1, TopRow);
}

void TOutputLinux::ClearToLineEnd() { QueueText("\x1b[K"); }

void TOutputLinux::PutChar(unsigned char c) {
    QueueText(TText::Of(c));
    switch (c) {
    case 8:
        if (CurCol > 1) --CurCol;
        return;
    case 10:
        if (CurRow < BottomRow) ++CurRow;
        FlushOutput();
        return;
    case 13:
        CurCol = 1;
        return;
    default:
        break;
    }
    Cells.Rows[CurRow - 1].Cells[CurCol - 1] = TCharInfo{CurAttr, c};
    if (CurCol < ScreenCols) {
        ++CurCol;
        return;
    }
    // The recorded cursor wraps at once; the buffer itself never scrolls.
    CurCol = 1;
    if (CurRow < BottomRow) ++CurRow;
    FlushOutput();
}

void TOutputLinux::PutText(const TText& s) {
    for (const unsigned char c : s) PutChar(c);
    FlushOutput();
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
        const bool colour = code == TText("00") ||
                            (n >= 1 && n <= 23 && code.At(1) != '&' && code.At(1) != '$');
        if (!colour) {
            PutChar(c);
            continue;
        }
        SetPipeColour(n);
        i += 2;
    }
    FlushOutput();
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

void TOutputLinux::RepaintScreen(TConsoleImageRec image) {
    for (std::uint8_t r = 1; r <= ScreenRows; ++r) {
        MoveCursor(1, r);
        Cells.Rows[r - 1] = image.Rows.Rows[r - 1];
        for (const TCharInfo& cell : Cells.Rows[r - 1].Cells) {
            SetColour(cell.Attr);
            QueueText(TText::Of(cell.Ch));
        }
    }
}
