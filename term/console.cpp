// Console layer: thin free functions over the global Screen and TermKeys,
// and the writer that interprets pipe colour codes and MCI codes.
#include "term/console.h"

#include <algorithm>
#include <ctime>

#include "term/clock.h"
#include "term/term_events.h"

#include "text/text_helpers.h"

TOutput* Screen = nullptr;
TKeySource* TermKeys = nullptr;

std::uint8_t TermCols = 80;
std::uint8_t TermRows = 25;
TConsoleImageRec SavedImage{};
TText PausePrompt = "Press a Key to continue...";

void ConWrite(const TText& s) { Screen->PutText(s); }

void ConWriteLine(const TText& s) { Screen->PutLine(s); }

void ConNewLine() { Screen->PutLine(TText()); }

void ConClear() { Screen->ClearAll(); }

void ConClearEol() { Screen->ClearToLineEnd(); }

void ConGoto(std::uint8_t col, std::uint8_t row) { Screen->MoveCursor(col, row); }

void ConGotoCol(std::uint8_t col) { Screen->MoveCursor(col, ConRow()); }

void ConGotoRow(std::uint8_t row) { Screen->MoveCursor(ConCol(), row); }

std::uint8_t ConCol() { return Screen->CurCol; }

std::uint8_t ConRow() { return Screen->CurRow; }

unsigned char ConCharAt(std::uint8_t col, std::uint8_t row) {
    if (col < 1 || col > 80 || row < 1 || row > 25) return ' ';
    return Screen->Cells.Rows[row - 1].Cells[col - 1].Ch;
}

std::uint8_t ConAttrAt(std::uint8_t col, std::uint8_t row) { return Screen->CellAttr(col, row); }

void ConSetAttr(std::uint8_t attr) { Screen->SetColour(attr); }

std::uint8_t ConGetAttr() { return Screen->CurAttr; }

void ConSetFore(std::uint8_t colour) {
    // Through foreground 0 first, so the second step only ever adds bits.
    Screen->SetColour(Screen->CurAttr & 240);
    Screen->SetColour(static_cast<std::uint8_t>((colour & 15) | Screen->CurAttr));
}

void ConWriteAt(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    Screen->PutTextAt(col, row, attr, s);
}

void ConScrollRows(std::uint8_t first, std::uint8_t last, int shift) { Screen->ScrollRows(first, last, shift); }

void ConSaveScreen(TConsoleImageRec& image) { Screen->CaptureScreen(image); }

void ConRestoreScreen(const TConsoleImageRec& image) { Screen->RepaintScreen(image); }

void ConFlush() { Screen->FlushOutput(); }

std::uint8_t ConReadKey() { return TermKeys->GetKey(); }

void ConDelay(std::uint16_t ms) { WaitReady(false, ms); }

TConPacer::TConPacer() : Due(ProgramClock.NowMs()) {}

void TConPacer::Step(std::uint16_t ms) {
    Due += ms;
    const std::int64_t left = Due - ProgramClock.NowMs();
    if (left > 0)
        ConDelay(static_cast<std::uint16_t>(std::min<std::int64_t>(left, UINT16_MAX)));
    else
        ConFlush();
}

// The character set again, and the colours named in full at the next flush,
// so the terminal's own defaults play no part.
void ConReset() {
    Screen->QueueText("\x1b(U");
    Screen->Pen.Known = false;
}

TBit7Scope::TBit7Scope(TBit7 mode) : Before(Screen->Bit7) { Screen->SetBit7(mode); }

TBit7Scope::~TBit7Scope() { Screen->SetBit7(Before); }

namespace {

void PerformCursorCode(unsigned char y) {
    switch (y) {
    case 'C': ConGotoCol(static_cast<std::uint8_t>(TermCols / 2)); break;
    case 'D': ConGotoRow(static_cast<std::uint8_t>(ConRow() + 1)); break;
    case 'L': ConGotoCol(static_cast<std::uint8_t>(ConCol() - 1)); break;
    case 'R': ConGotoCol(static_cast<std::uint8_t>(ConCol() + 1)); break;
    case 'S': ConGotoCol(1); break;
    case 'U': ConGotoRow(static_cast<std::uint8_t>(ConRow() - 1)); break;
    default: break;
    }
}

// The action of one MCI code whose first character is known to be one of them.
void PerformMciCode(unsigned char x, unsigned char y) {
    const auto is = [&](char a, char b) { return x == a && y == b; };
    if (x == '[')
        PerformCursorCode(y);
    else if (is('B', 'E'))
        Screen->QueueText(TText::Of(7));  // outside the cell model
    else if (is('C', 'L'))
        ConClear();
    else if (is('C', 'P'))
        ConClearEol();
    else if (is('C', 'R'))
        ConNewLine();
    else if (is('D', 'E'))
        ConDelay(500);
    else if (is('D', 'M'))
        ConDelay(70);
    else if (is('D', 'S'))
        ConDelay(1000);
    else if (is('O', 'S'))
        ConWrite("Unix");
    else if (is('P', 'A'))
        ConReadKey();
    else if (is('P', 'I'))
        ConWrite(TText::Of(Screen->PipeMark));
    else if (is('P', 'M')) {
        Screen->PutPiped(PausePrompt);
        ConReadKey();
    } else if (is('R', 'S'))
        ConRestoreScreen(SavedImage);
    else if (is('S', 'S'))
        ConSaveScreen(SavedImage);
    else if (is('T', 'D'))
        ConWrite(StampText(ReadClock(), "dd/mm/yyyy"));
    else if (is('T', 'T'))
        ConWrite(StampText(ReadClock(), "hh:II"));
    else if (is('X', 'X'))
        ConWrite(" ");
}

}  // namespace

bool ConMciCode(const TText& code) {
    if (code.Length() < 2) return false;
    const unsigned char x = code.At(1);
    switch (x) {
    case 'B':
    case 'C':
    case 'D':
    case 'O':
    case 'P':
    case 'R':
    case 'S':
    case 'T':
    case 'X':
    case '[': PerformMciCode(x, code.At(2)); return true;
    default: return false;
    }
}

void ConWritePiped(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    const std::uint8_t oldAttr = ConGetAttr();
    const std::uint8_t oldCol = ConCol();
    const std::uint8_t oldRow = ConRow();
    ConGoto(col, row);
    ConSetAttr(attr);
    for (std::size_t i = 1; i <= s.Length(); ++i) {
        const unsigned char c = s.At(i);
        if (c != Screen->PipeMark) {
            ConWrite(TText::Of(c));
            continue;
        }
        const TText code = s.Sub(i + 1, 2);
        const auto n = static_cast<std::uint8_t>(TextToInt(code));
        if (code == TText("00") || n != 0) {
            Screen->SetPipeColour(n);
            i += 2;
        } else if (ConMciCode(code)) {
            i += 2;
        } else {
            ConWrite(TText::Of(c));
        }
    }
    ConSetAttr(oldAttr);
    ConGoto(oldCol, oldRow);
}

TClockStamp ReadClock() {
    // One reading of the clock for both date and time, so a stamp taken at
    // midnight cannot pair one day's date with the next day's time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TClockStamp{static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
                       static_cast<std::uint16_t>(local.tm_mday),        static_cast<std::uint16_t>(local.tm_hour),
                       static_cast<std::uint16_t>(local.tm_min),         static_cast<std::uint16_t>(local.tm_sec)};
}

TText StampText(const TClockStamp& stamp, const TText& mask) {
    static const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const TText y4 = IntToText(stamp.Year).Sub(1, 4);
    TText r = mask;
    r = ReplaceNoCase(r, "YYYY", y4);
    r = ReplaceNoCase(r, "YY", y4.Sub(3, 2));
    r = ReplaceNoCase(r, "MM", IntToTwo(stamp.Month));
    r = ReplaceNoCase(r, "DD", IntToTwo(stamp.Day));
    r = ReplaceNoCase(r, "HH", IntToTwo(stamp.Hour));
    r = ReplaceNoCase(r, "II", IntToTwo(stamp.Minute));
    r = ReplaceNoCase(r, "SS", IntToTwo(stamp.Second));
    // A month outside 1-12 has no name; it must not index past the table.
    const bool named = stamp.Month >= 1 && stamp.Month <= 12;
    return ReplaceNoCase(r, "NNN", named ? TText(MonthNames[stamp.Month - 1]) : TText());
}

bool ConMouseCell(const TKey& key, std::uint8_t& col, std::uint8_t& row) {
    if (!key.IsMouse() || Screen == nullptr) return false;
    const int x = key.X - Screen->OffCol;
    const int y = key.Y - Screen->OffRow;
    if (x < 1 || x > 80 || y < 1 || y > 25) return false;
    col = static_cast<std::uint8_t>(x);
    row = static_cast<std::uint8_t>(y);
    return true;
}
