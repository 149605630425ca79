// Console layer: thin free functions over a terminal.
#include "term/console.h"

#include <algorithm>
#include <ctime>

#include "term/clock.h"
#include "term/term_events.h"

#include "text/text_helpers.h"

void ConWrite(TTerminal& t, const TText& s) { t.Screen->PutText(s); }

void ConWriteLine(TTerminal& t, const TText& s) { t.Screen->PutLine(s); }

void ConNewLine(TTerminal& t) { t.Screen->PutLine(TText()); }

void ConClear(TTerminal& t) { t.Screen->ClearAll(); }

void ConClearEol(TTerminal& t) { t.Screen->ClearToLineEnd(); }

void ConGoto(TTerminal& t, std::uint8_t col, std::uint8_t row) { t.Screen->MoveCursor(col, row); }

void ConGotoCol(TTerminal& t, std::uint8_t col) { t.Screen->MoveCursor(col, ConRow(t)); }

void ConGotoRow(TTerminal& t, std::uint8_t row) { t.Screen->MoveCursor(ConCol(t), row); }

std::uint8_t ConCol(const TTerminal& t) { return t.Screen->CurCol; }

std::uint8_t ConRow(const TTerminal& t) { return t.Screen->CurRow; }

unsigned char ConCharAt(const TTerminal& t, std::uint8_t col, std::uint8_t row) { return t.Screen->CellChar(col, row); }

std::uint8_t ConAttrAt(const TTerminal& t, std::uint8_t col, std::uint8_t row) { return t.Screen->CellAttr(col, row); }

void ConSetAttr(TTerminal& t, std::uint8_t attr) { t.Screen->SetColour(attr); }

std::uint8_t ConGetAttr(const TTerminal& t) { return t.Screen->CurAttr; }

void ConSetFore(TTerminal& t, std::uint8_t colour) {
    // Through foreground 0 first, so the second step only ever adds bits.
    t.Screen->SetColour(t.Screen->CurAttr & 240);
    t.Screen->SetColour(static_cast<std::uint8_t>((colour & 15) | t.Screen->CurAttr));
}

void ConWriteAt(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    t.Screen->PutTextAt(col, row, attr, s);
}

void ConScrollRows(TTerminal& t, std::uint8_t first, std::uint8_t last, int shift) {
    t.Screen->ScrollRows(first, last, shift);
}

void ConSaveScreen(TTerminal& t, TConsoleImageRec& image) { t.Screen->CaptureScreen(image); }

void ConRestoreScreen(TTerminal& t, const TConsoleImageRec& image) { t.Screen->RepaintScreen(image); }

void ConFlush(TTerminal& t) { t.Screen->FlushOutput(); }

std::uint8_t ConReadKey(TTerminal& t) { return t.Keyboard->GetKey(); }

void ConDelay(TTerminal& t, std::uint16_t ms) { t.Waits.WaitReady(false, ms); }

TConPacer::TConPacer(TTerminal& t) : Term(t), Due(t.Waits.Clock.NowMs()) {}

void TConPacer::Step(std::uint16_t ms) {
    Due += ms;
    const std::int64_t left = Due - Term.Waits.Clock.NowMs();
    if (left > 0)
        ConDelay(Term, static_cast<std::uint16_t>(std::min<std::int64_t>(left, UINT16_MAX)));
    else
        ConFlush(Term);
}

// The character set again, and the colours named in full at the next flush,
// so the terminal's own defaults play no part.
void ConReset(TTerminal& t) {
    t.Screen->QueueText("\x1b(U");
    t.Screen->Pen.Known = false;
}

TBit7Scope::TBit7Scope(TOutput& screen, TBit7 mode) : Screen(screen), Before(screen.Bit7) { Screen.SetBit7(mode); }

TBit7Scope::~TBit7Scope() { Screen.SetBit7(Before); }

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

bool ConMouseCell(const TTerminal& t, const TKey& key, std::uint8_t& col, std::uint8_t& row) {
    if (!key.IsMouse() || !t.Screen) return false;
    const int x = key.X - t.Screen->OffCol;
    const int y = key.Y - t.Screen->OffRow;
    if (x < 1 || x > 80 || y < 1 || y > 25) return false;
    col = static_cast<std::uint8_t>(x);
    row = static_cast<std::uint8_t>(y);
    return true;
}
