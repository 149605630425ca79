// The screen model and the flush that keeps the terminal in step with it.
#include "term/screen_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "term/term_guard.h"
#include "text/file_io.h"
#include "text/text_helpers.h"

namespace {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;
constexpr std::uint8_t UnknownColour = 0xFF;
// Equal cells this short between two changes on a row are written again
// rather than jumped over: cheaper than a cursor move.
constexpr int RewriteGapMax = 4;
// An erase to the line end pays off from this many changed blanks on.
constexpr int EraseRunMin = 4;
// Scrolling a band of rows pays off from this many cells it puts right; a
// row counts as moved with at most ScrollCellsOff cells still different.
// The shifts tried: one to three rows either way.
constexpr int ScrollCellsMin = 120;
constexpr int ScrollCellsOff = 4;
constexpr int ScrollShifts[] = {1, -1, 2, -2, 3, -3};

bool IsPlainSgr(const std::string& s) {
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return false;
    return std::all_of(s.begin() + 2, s.end() - 1, [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// Colour and attribute strings joined: plain SGR sequences that follow one
// another become one sequence with their parameters in order.
class TSgrText {
public:
    std::string Out;

    void Add(const std::string& piece) {
        if (piece.empty()) return;
        const std::size_t tail = piece.rfind("\x1b[");
        if (tail == std::string::npos || !IsPlainSgr(piece.substr(tail))) {
            Out += piece;
            Open = false;
            return;
        }
        if (tail > 0) {
            Out += piece.substr(0, tail);
            Open = false;
        }
        std::string params = piece.substr(tail + 2, piece.size() - tail - 3);
        if (params.empty()) params = "0";
        if (Open) {
            Out.back() = ';';
            Out += params + "m";
        } else {
            Out += "\x1b[" + params + "m";
            Open = true;
        }
    }

private:
    bool Open = false;
};

// Control bytes a code page 437 terminal acts on even when it shows the
// others as pictures (the Linux console's display-control mode).
bool AlwaysControl(unsigned char c) {
    return c == 0 || c == 8 || c == 10 || c == 12 || c == 13 || c == 14 || c == 15 || c == 27;
}

// Two cells look alike: the same character and colours, or both blanks on
// the same background (a blank's foreground and blink cannot be seen).
// Character 0 shows as a blank too.
bool LookAlike(const TShownCell& a, const TShownCell& b) {
    if (a.Attr >= ShownDefault || b.Attr >= ShownDefault) return a == b;
    const bool blanks = (a.Ch == ' ' || a.Ch == 0) && (b.Ch == ' ' || b.Ch == 0);
    if (blanks) return (a.Attr & 0xF0) == (b.Attr & 0xF0) && a.Bg == b.Bg;
    return a == b;
}

bool SamePen(const TShownCell& a, const TShownCell& b) { return a.Attr == b.Attr && a.Fg == b.Fg && a.Bg == b.Bg; }

}  // namespace

std::string PenChange(const TTermCaps& caps, TPen& pen, std::uint8_t attr, TBit7 bit7) {
    const std::uint8_t fg = attr & 15;
    const auto dark = static_cast<std::uint8_t>((attr >> 4) & 7);
    const bool high = (attr & 0x80) != 0;
    const bool brightBack = high && bit7 != TBit7::Blink && !caps.Back[dark | 8].empty();
    const auto bg = static_cast<std::uint8_t>(brightBack ? dark | 8 : dark);
    const bool bold = caps.BrightByBold && fg > 7;
    const bool blink = high && !brightBack && bit7 != TBit7::BrightOrPlain && !caps.Blink.empty();
    const auto fgColour = static_cast<std::uint8_t>(caps.BrightByBold ? fg & 7 : fg);
    TSgrText sgr;
    if (!pen.Known || (pen.Bold && !bold) || (pen.Blink && !blink)) {
        sgr.Add(caps.Reset);
        pen = TPen{true, UnknownColour, UnknownColour, false, false};
    }
    if (bold && !pen.Bold) sgr.Add(caps.Bold);
    if (blink && !pen.Blink) sgr.Add(caps.Blink);
    if (pen.Fg != fgColour || pen.FgRgb != NoRgb) sgr.Add(caps.Fore[fgColour]);
    if (pen.Bg != bg || pen.BgRgb != NoRgb) sgr.Add(caps.Back[bg]);
    pen.Bold = bold;
    pen.Blink = blink;
    pen.Fg = fgColour;
    pen.Bg = bg;
    pen.FgRgb = pen.BgRgb = NoRgb;
    return sgr.Out;
}

std::string PenChange(const TTermCaps& caps, TPen& pen, const TShownCell& cell, TBit7 bit7) {
    const auto attr = static_cast<std::uint8_t>(cell.Attr);
    if (caps.Depth == TColourDepth::Sixteen || cell.Fg == NoRgb || cell.Bg == NoRgb)
        return PenChange(caps, pen, attr, bit7);
    // The colours are named outright: bit 7 is blink only where the art
    // means blink.
    const bool blink = (attr & 0x80) != 0 && bit7 == TBit7::Blink && !caps.Blink.empty();
    TSgrText sgr;
    if (!pen.Known || pen.Bold || (pen.Blink && !blink)) {
        sgr.Add(caps.Reset);
        pen = TPen{true, UnknownColour, UnknownColour, false, false};
    }
    if (blink && !pen.Blink) sgr.Add(caps.Blink);
    if (pen.FgRgb != cell.Fg) sgr.Add(caps.Colour(false, cell.Fg));
    if (pen.BgRgb != cell.Bg) sgr.Add(caps.Colour(true, cell.Bg));
    pen.Blink = blink;
    pen.Fg = pen.Bg = UnknownColour;
    pen.FgRgb = cell.Fg;
    pen.BgRgb = cell.Bg;
    return sgr.Out;
}

TOutput::TOutput(bool enabled) : TOutput(enabled, LoadTermCaps(std::getenv("TERM"))) {}

TOutput::TOutput(bool enabled, const TTermCaps& caps, TTermEncoding encoding, int fd)
    : Caps(caps), Enabled(enabled), Encoding(encoding), Fd(fd) {
    SetTerminalRaw(true);
    MeasureView();
    ClearAll();
    if (Caps.CannotPlaceCursor) return;
    Take();
    FlushOutput();
}

void TOutput::TakeAsAnsi() {
    if (Taken || Closed) return;
    Caps = AnsiTermCaps();
    Take();
    FlushOutput();
}

void TOutput::WritePlain(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    Write(out);
}

TOutput::~TOutput() {
    Close(std::string());
    SetTerminalRaw(false);
}

// An output that writes nothing, or writes elsewhere, leaves the terminal's
// settings alone too.
bool TOutput::OnTerminal() const { return Enabled && Fd == STDOUT_FILENO; }

void TOutput::SetTerminalRaw(bool on) {
    if (OnTerminal()) TermGuardSetRaw(on);
}

// "\e(U" makes the Linux console in 8-bit mode show bytes as code page 437;
// UTF-8 terminals, which get the glyphs themselves, ignore it.
void TOutput::Take() {
    Extra += Caps.AltScreenOn + Caps.KeypadOn + Caps.MouseOn + "\x1b(U" + Caps.HideCursor;
    TermCursorShown = false;
    Taken = true;
    Refresh();
    ArmGuard();
}

// What a sudden way out (a fatal signal, a stop) must send to give the
// terminal back.
void TOutput::ArmGuard() const {
    if (!OnTerminal()) return;
    TermGuardArm(Caps.Reset + Caps.ShowCursor + Caps.MouseOff + Caps.KeypadOff + Caps.AltScreenOff,
                 !Caps.AltScreenOff.empty());
}

void TOutput::Retake() {
    if (!Taken || Closed) return;
    Take();
}

void TOutput::Close(const std::string& goodbye) {
    if (Closed) return;
    Closed = true;
    std::string out;
    if (Taken) {
        FlushOutput();
        out = Caps.Reset + Caps.ShowCursor + Caps.MouseOff + Caps.KeypadOff + Caps.AltScreenOff;
        if (Caps.AltScreenOff.empty()) out += Caps.ClearScreen + Caps.CursorTo(1, 1);
    }
    for (const char c : goodbye) {
        if (c == '\n') out += '\r';
        out += c;
    }
    if (!goodbye.empty() && goodbye.back() != '\n') out += "\r\n";
    Write(out);
    if (OnTerminal()) TermGuardDisarm(Taken ? Caps.Reset + Caps.ShowCursor : std::string());
    Taken = false;
}

void TOutput::Write(const std::string& bytes) {
    if (!Enabled || bytes.empty()) return;
    ++WriteCount;
    ByteCount += bytes.size();
    // The shadow is only right if every byte arrived; after a failure the
    // next flush paints everything again.
    if (!WriteAll(Fd, bytes.data(), bytes.size())) Refresh();
}

void TOutput::QueueText(const TText& s) { Extra.append(reinterpret_cast<const char*>(s.Chars), s.Length()); }

std::string TOutput::PenTo(std::uint8_t attr) { return PenChange(Caps, Pen, attr, Bit7); }

std::string TOutput::PenTo(const TShownCell& cell) { return PenChange(Caps, Pen, cell, Bit7); }

void TOutput::MoveTermCursor(std::string& out, int termCol, int termRow) {
    if (TermKnown && !TermWrap && TermCol == termCol && TermRow == termRow) return;
    out += Caps.CursorTo(termCol, termRow);
    TermCol = termCol;
    TermRow = termRow;
    TermWrap = false;
    TermKnown = true;
}

// The terminal cleared in attribute 7 (black margins); without bce the
// terminal's own colours fill it, and the cells are then written.
void TOutput::ClearTerminal(std::string& out) {
    out += PenTo(7);
    out += Caps.ClearScreen;
    TermKnown = false;
    const TShownCell blank{static_cast<std::uint16_t>(Caps.BackColourErase ? 7 : ShownDefault), ' '};
    Shown.assign(static_cast<std::size_t>(ViewCols) * ViewRows, blank);
    PictureIsCanvas = false;
    FlushedRows = 0;
}

void TOutput::SendCell(std::string& out, int termCol, int termRow, const TShownCell& cell) {
    // Without a pending wrap the terminal scrolls when its last cell is
    // written: that cell is left as it is.
    if (!Caps.PendingWrap && termCol == ViewCols && termRow == ViewRows) return;
    MoveTermCursor(out, termCol, termRow);
    out += PenTo(cell);
    Shown[static_cast<std::size_t>(termRow - 1) * ViewCols + termCol - 1] = cell;
    const unsigned char c = cell.Ch;
    const bool control = Encoding == TTermEncoding::Cp437 && (c < 32 || c == 127);
    if (control && !AlwaysControl(c)) {
        // A code page 437 terminal acts on control bytes. Blank the cell, then
        // let the Linux console show the picture in its display-control mode;
        // other terminals ignore the byte. Where the cursor ends differs
        // between them, so it is placed anew before the next cell.
        out += ' ';
        out += Caps.CursorTo(termCol, termRow);
        out += "\x1b[11m";
        out += static_cast<char>(c);
        out += "\x1b[10m";
        TermKnown = false;
        return;
    }
    if (Encoding == TTermEncoding::Utf8) {
        std::uint8_t utf8[Cp437Utf8Max];
        const std::size_t len = Cp437CellToUtf8(c, utf8);
        out.append(reinterpret_cast<const char*>(utf8), len);
    } else {
        // What even the console cannot show stays blank: the controls it
        // always acts on, and 155 (the cent sign), which it takes for a CSI.
        out += static_cast<char>(control || c == 155 ? ' ' : c);
    }
    if (TermCol < ViewCols)
        ++TermCol;
    else
        TermWrap = true;
}

// One terminal row: runs of changed cells, short equal gaps written again,
// a changed blank tail erased where the terminal erases in its pen colour.
void TOutput::DiffRow(std::string& out, const std::vector<TShownCell>& picture, int termRow) {
    const std::size_t base = static_cast<std::size_t>(termRow - 1) * ViewCols;
    const auto changed = [&](int col) { return !LookAlike(picture[base + col - 1], Shown[base + col - 1]); };
    int tailFrom = ViewCols + 1;  // the blank run of one background that ends the row
    if (Caps.BackColourErase) {
        const TShownCell last = picture[base + ViewCols - 1];
        if (last.Ch == ' ' || last.Ch == 0)
            while (tailFrom > 1 && LookAlike(picture[base + tailFrom - 2], last)) --tailFrom;
    }
    while (tailFrom <= ViewCols && !changed(tailFrom)) ++tailFrom;  // erase from the first change on
    int tailChanges = 0;
    for (int col = tailFrom; col <= ViewCols; ++col) tailChanges += changed(col) ? 1 : 0;
    const bool eraseTail = tailChanges >= EraseRunMin && !Caps.EraseToLineEnd.empty();
    const int end = eraseTail ? tailFrom - 1 : ViewCols;
    for (int col = 1; col <= end; ++col) {
        if (!changed(col)) continue;
        // Jump a short equal gap by writing it again, when the pen stays.
        if (TermKnown && !TermWrap && TermRow == termRow && TermCol < col && col - TermCol <= RewriteGapMax) {
            bool samePen = true;
            for (int g = TermCol; g < col; ++g)
                samePen = samePen && SamePen(picture[base + g - 1], picture[base + col - 1]) &&
                          picture[base + g - 1].Ch >= 32 && picture[base + g - 1].Ch != 127;
            if (samePen)
                for (int g = TermCol; g < col; ++g) SendCell(out, g, termRow, picture[base + g - 1]);
        }
        SendCell(out, col, termRow, picture[base + col - 1]);
    }
    if (!eraseTail) return;
    MoveTermCursor(out, tailFrom, termRow);
    out += PenTo(picture[base + tailFrom - 1]);
    out += Caps.EraseToLineEnd;
    for (int col = tailFrom; col <= ViewCols; ++col) Shown[base + col - 1] = picture[base + col - 1];
}

// Counting stops once past limit.
int TOutput::RowDifferences(const std::vector<TShownCell>& picture, int pictureRow, int shownRow, int limit,
                            const TBand& band) const {
    const std::size_t p = static_cast<std::size_t>(pictureRow - 1) * ViewCols;
    const std::size_t q = static_cast<std::size_t>(shownRow - 1) * ViewCols;
    int count = 0;
    for (int col = band.FirstCol - 1; col < band.LastCol && count <= limit; ++col)
        if (!LookAlike(picture[p + col], Shown[q + col])) ++count;
    return count;
}

// Where whole rows of the picture are rows the terminal shows, shifted up
// or down (a text scrolled by a line or a few; a scroll bar's cells may
// differ), the terminal scrolls that band itself within a scroll region;
// the cells still different are then written like any other change.
void TOutput::ScrollIfShifted(std::string& out, const std::vector<TShownCell>& picture, const TBand& band) {
    if (!Caps.CanScrollRegion) return;
    std::vector<int> unmoved(static_cast<std::size_t>(ViewRows) + 1);
    for (int row = band.FirstRow; row <= band.LastRow; ++row)
        unmoved[static_cast<std::size_t>(row)] = RowDifferences(picture, row, row, ViewCols, band);
    int bestShift = 0, bestFrom = 0, bestTo = 0, bestGain = 0;
    for (const int shift : ScrollShifts) {
        int from = 0, gain = 0;
        for (int row = band.FirstRow; row <= band.LastRow + 1; ++row) {
            const int source = row + shift;
            int moved = ViewCols;
            if (row <= band.LastRow && source >= band.FirstRow && source <= band.LastRow)
                moved = RowDifferences(picture, row, source, ScrollCellsOff, band);
            if (moved <= ScrollCellsOff) {
                if (from == 0) from = row;
                gain += unmoved[static_cast<std::size_t>(row)] - moved;
                continue;
            }
            if (from != 0 && gain > bestGain) {
                bestShift = shift;
                bestFrom = from;
                bestTo = row - 1;
                bestGain = gain;
            }
            from = 0;
            gain = 0;
        }
    }
    if (bestGain < ScrollCellsMin) return;
    const int count = std::abs(bestShift);
    const int top = bestShift > 0 ? bestFrom : bestFrom - count;
    const int bottom = bestShift > 0 ? bestTo + count : bestTo;
    ScrollBand(out, top, bottom, bestShift);
}

// Terminal rows top..bottom move up by shift (down when negative) in a
// scroll region, and the shadow with them.
void TOutput::ScrollBand(std::string& out, int top, int bottom, int shift) {
    const int count = std::abs(shift);
    out += Caps.ScrollRegion(top, bottom);
    TermKnown = false;
    MoveTermCursor(out, 1, shift > 0 ? bottom : top);
    for (int i = 0; i < count; ++i) out += shift > 0 ? Caps.ScrollUp : Caps.ScrollDown;
    out += Caps.ScrollRegion(1, ViewRows);
    TermKnown = false;
    // The rows brought in are blank: in the pen's background where the
    // terminal erases in it, else in its own colours.
    const std::uint16_t blankAttr = !Pen.Known || Pen.BgRgb != NoRgb ? ShownUnknown
                                    : Caps.BackColourErase ? static_cast<std::uint16_t>(Pen.Bg << 4 | 7)
                                                           : ShownDefault;
    const auto row = [&](int r) { return Shown.begin() + static_cast<std::ptrdiff_t>(r - 1) * ViewCols; };
    if (shift > 0) {
        std::copy(row(top + count), row(bottom + 1), row(top));
        std::fill(row(bottom + 1 - count), row(bottom + 1), TShownCell{blankAttr, ' '});
    } else {
        std::copy_backward(row(top), row(bottom + 1 - count), row(bottom + 1));
        std::fill(row(top), row(top + count), TShownCell{blankAttr, ' '});
    }
}

void TOutput::ScrollRows(int first, int last, int shift) {
    first = std::max(first, 1);
    last = std::min(last, ScreenRows);
    const int count = std::abs(shift);
    if (count == 0 || last - first + 1 <= count) return;
    TConsoleLineRec* rows = Cells.Rows;
    if (shift > 0)
        std::copy(rows + first - 1 + count, rows + last, rows + first - 1);
    else
        std::copy_backward(rows + first - 1, rows + last - count, rows + last);
    // One move is told to the next flush; a second leaves it to find them.
    if (Announced.Shift == 0 && FlushedRows != 0) {
        Announced = {first, last, shift};
        return;
    }
    Announced = {};
    FlushedRows = 0;
}

// The announced move, where the flushed canvas covers its rows and the
// terminal can scroll a region: the terminal's rows, the picture's and the
// flushed canvas's move as the canvas did, and the rows moved into count as
// changed.
bool TOutput::ScrollAnnounced(std::string& out) {
    const auto [first, last, shift] = Announced;
    const std::uint64_t band = ((std::uint64_t{1} << (last - first + 1)) - 1) << (first - 1);
    if ((FlushedRows & band) != band || !Caps.CanScrollRegion || last + OffRow > ViewRows) return false;
    const int count = std::abs(shift);
    ScrollBand(out, first + OffRow, last + OffRow, shift);
    const auto row = [&](int r) { return Picture.begin() + static_cast<std::ptrdiff_t>(r + OffRow - 1) * ViewCols; };
    TConsoleLineRec* rows = Flushed.Rows;
    const int firstIn = shift > 0 ? last - count + 1 : first;
    if (shift > 0) {
        std::copy(row(first + count), row(last + 1), row(first));
        std::copy(rows + first - 1 + count, rows + last, rows + first - 1);
    } else {
        std::copy_backward(row(first), row(last + 1 - count), row(last + 1));
        std::copy_backward(rows + first - 1, rows + last - count, rows + last);
    }
    FlushedRows &= ~(((std::uint64_t{1} << count) - 1) << (firstIn - 1));
    return true;
}

// While the picture is the canvas as the last flush sent it, only the
// canvas rows changed since (after an announced move) are made and
// compared. False, with nothing sent, where more than one row changed and
// no move was announced: the whole comparison may find one.
bool TOutput::FlushChangedRows(std::string& out) {
    if (Announced.Shift != 0 && !ScrollAnnounced(out)) return false;
    const int rows = std::min(ScreenRows, ViewRows - OffRow);
    std::uint64_t changed = 0;
    int count = 0;
    for (int row = 1; row <= rows; ++row) {
        const std::size_t i = static_cast<std::size_t>(row - 1);
        if ((FlushedRows >> i & 1) != 0 &&
            std::memcmp(Cells.Rows[i].Cells, Flushed.Rows[i].Cells, sizeof(TConsoleLineRec)) == 0)
            continue;
        changed |= std::uint64_t{1} << i;
        ++count;
    }
    if (Announced.Shift == 0 && count > 1) return false;
    const int cols = std::min(ScreenCols, ViewCols - OffCol);
    for (int row = 1; row <= rows; ++row) {
        if ((changed >> (row - 1) & 1) == 0) continue;
        const TCharInfo* cells = Cells.Rows[row - 1].Cells;
        const std::size_t base = static_cast<std::size_t>(row + OffRow - 1) * ViewCols + OffCol;
        for (int col = 0; col < cols; ++col) Picture[base + col] = TShownCell{cells[col].Attr, cells[col].Ch};
        DiffRow(out, Picture, row + OffRow);
    }
    return true;
}

// Every canvas row now holds for the shadow, but for the terminal's last
// row where its last cell cannot be written (it stays different) and after
// a picture that was not the canvas.
void TOutput::RememberCanvas() {
    Announced = {};
    if (!PictureIsCanvas) {
        FlushedRows = 0;
        return;
    }
    Flushed = Cells;
    FlushedRows = (std::uint64_t{1} << ScreenRows) - 1;
    const int lastRow = ViewRows - OffRow;
    if (!Caps.PendingWrap && lastRow >= 1 && lastRow <= ScreenRows) FlushedRows &= ~(std::uint64_t{1} << (lastRow - 1));
}

void TOutput::BuildNoticePicture(std::vector<TShownCell>& picture) const {
    const int count = static_cast<int>(Notice.size());
    const int top = std::max(1, (ViewRows - count) / 2 + 1);
    for (int i = 0; i < count && top + i <= ViewRows; ++i) {
        const std::string line = Notice[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(ViewCols));
        const int col = std::max(1, (ViewCols - static_cast<int>(line.size())) / 2 + 1);
        for (std::size_t k = 0; k < line.size(); ++k)
            picture[static_cast<std::size_t>(top + i - 1) * ViewCols + col - 1 + k] =
                TShownCell{static_cast<std::uint16_t>(i == 0 ? 15 : 7), static_cast<std::uint8_t>(line[k])};
    }
}

// Margins stay as the last picture left them when they are known blank.
void TOutput::BuildPicture(bool marginsKnown) {
    const std::size_t cells = static_cast<std::size_t>(ViewCols) * ViewRows;
    if (!marginsKnown) Picture.assign(cells, TShownCell{7, ' '});
    PictureIsCanvas = false;
    if (!Notice.empty()) {
        BuildNoticePicture(Picture);
    } else if (WindowPainter) {
        WindowPainter(Picture, ViewCols, ViewRows);
    } else {
        for (int row = 1; row <= ScreenRows && row + OffRow <= ViewRows; ++row)
            for (int col = 1; col <= ScreenCols && col + OffCol <= ViewCols; ++col) {
                const TCharInfo& cell = Cells.Rows[row - 1].Cells[col - 1];
                Picture[static_cast<std::size_t>(row + OffRow - 1) * ViewCols + col + OffCol - 1] =
                    TShownCell{cell.Attr, cell.Ch};
            }
        PictureIsCanvas = true;
    }
}

TOutput::TBand TOutput::ChangedBand(bool marginsKnown) const {
    if (!marginsKnown) return {1, ViewRows, 1, ViewCols};
    return {OffRow + 1, std::min(ViewRows, OffRow + ScreenRows), OffCol + 1, std::min(ViewCols, OffCol + ScreenCols)};
}

void TOutput::FlushOutput() {
    if (!Enabled || !Taken) {
        Extra.clear();
        return;
    }
    // A stop waits until the frame is out. Once a stop has given the
    // terminal back, nothing is drawn until it is taken again on resuming.
    const TStopSignalsHeld held;
    if (OnTerminal() && !TermGuardArmed()) return;
    std::string out;
    out.swap(Extra);
    const std::size_t cells = static_cast<std::size_t>(ViewCols) * ViewRows;
    if (Shown.size() != cells) ClearTerminal(out);
    // The last flush showed the canvas alone, and so does this one: the
    // blank margins are as they were on the terminal and in the picture.
    const bool marginsKnown = PictureIsCanvas && Picture.size() == cells && Notice.empty() && !WindowPainter;
    if (!marginsKnown || FlushedRows == 0 || !FlushChangedRows(out)) {
        BuildPicture(marginsKnown);
        const TBand band = ChangedBand(marginsKnown);
        ScrollIfShifted(out, Picture, band);
        for (int row = band.FirstRow; row <= band.LastRow; ++row) DiffRow(out, Picture, row);
    }
    RememberCanvas();
    const bool cursorSeen = CursorShown && Notice.empty() && CurCol + OffCol <= ViewCols && CurRow + OffRow <= ViewRows;
    if (cursorSeen) MoveTermCursor(out, CurCol + OffCol, CurRow + OffRow);
    if (cursorSeen != TermCursorShown) {
        out += cursorSeen ? Caps.ShowCursor : Caps.HideCursor;
        TermCursorShown = cursorSeen;
    }
    Write(out);
}

void TOutput::SetPipeColour(std::uint8_t n) {
    // Where bit 7 is the bright half of the background, it is background too.
    const std::uint8_t kept = Bit7 == TBit7::Blink ? 7 : 15;
    if (n < 16)
        SetColour(static_cast<std::uint8_t>(n + 16 * ((CurAttr >> 4) & kept)));
    else
        SetColour(static_cast<std::uint8_t>(16 * (n - 16) + (CurAttr & 15)));
}

void TOutput::MeasureView() {
    winsize ws{};
    if (ioctl(Fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        ViewCols = std::min<int>(ws.ws_col, MaxViewCols);
        ViewRows = std::min({static_cast<int>(ws.ws_row), MaxViewRows, MaxViewCells / ViewCols});
    } else {
        ViewCols = ScreenCols;
        ViewRows = ScreenRows;
    }
    OffCol = std::max(0, (ViewCols - ScreenCols) / 2);
    OffRow = std::max(0, (ViewRows - ScreenRows) / 2);
}

bool TOutput::ViewTooSmall() const { return ViewCols < ScreenCols || ViewRows < ScreenRows; }

void TOutput::Refresh() {
    Shown.clear();
    FlushedRows = 0;
    Pen.Known = false;
    TermKnown = false;
}

void TOutput::ShowCursor(bool on) { CursorShown = on; }

void TOutput::SetBit7(TBit7 mode) {
    if (mode == Bit7) return;
    Bit7 = mode;
    FlushedRows = 0;
    for (TShownCell& c : Shown)
        if (c.Attr < ShownDefault && (c.Attr & 0x80) != 0) c.Attr = ShownUnknown;
}
