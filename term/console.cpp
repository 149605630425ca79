// Console layer: thin free functions over the global Screen and TermKeys.
#include "term/console.h"

#include <algorithm>
#include <ctime>

#include "term/clock.h"
#include "term/term_events.h"

#include "text/text_helpers.h"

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

unsigned char ConCharAt(std::uint8_t col, std::uint8_t row) { return Screen->CellChar(col, row); }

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
