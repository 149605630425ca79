// Console layer: free functions over a terminal's Screen, Keyboard and
// waits, each taking the terminal it works on first. The pipe and MCI code
// writer is render/pipe_writer.h; the terminal guard is term/term_guard.h.
#pragma once

#include <cstdint>

#include "term/terminal.h"
#include "text/text_value.h"

void ConWrite(TTerminal& t, const TText& s);
void ConWriteLine(TTerminal& t, const TText& s);
void ConNewLine(TTerminal& t);
void ConClear(TTerminal& t);
void ConClearEol(TTerminal& t);
void ConGoto(TTerminal& t, std::uint8_t col, std::uint8_t row);
void ConGotoCol(TTerminal& t, std::uint8_t col);
void ConGotoRow(TTerminal& t, std::uint8_t row);
std::uint8_t ConCol(const TTerminal& t);
std::uint8_t ConRow(const TTerminal& t);
unsigned char ConCharAt(const TTerminal& t, std::uint8_t col, std::uint8_t row);
std::uint8_t ConAttrAt(const TTerminal& t, std::uint8_t col, std::uint8_t row);
void ConSetAttr(TTerminal& t, std::uint8_t attr);
std::uint8_t ConGetAttr(const TTerminal& t);
void ConSetFore(TTerminal& t, std::uint8_t colour);
void ConWriteAt(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s);
// Rows first..last move up by shift (down when negative), for the caller to
// draw the rows moved into; the terminal is scrolled to match.
void ConScrollRows(TTerminal& t, std::uint8_t first, std::uint8_t last, int shift);
void ConSaveScreen(TTerminal& t, TConsoleImageRec& image);
void ConRestoreScreen(TTerminal& t, const TConsoleImageRec& image);
void ConFlush(TTerminal& t);
std::uint8_t ConReadKey(TTerminal& t);
// The canvas cell a mouse key points at; false for any other key and for
// a cell in the margins around the canvas.
bool ConMouseCell(const TTerminal& t, const TKey& key, std::uint8_t& col, std::uint8_t& row);
void ConDelay(TTerminal& t, std::uint16_t ms);

// The steps of a timed sequence (a wipe, the start-up pause) paced against
// absolute deadlines on the program clock: each step ends at the start plus
// the sum of the steps so far, so the time drawing and flushing take is not
// added to every step. A step already overdue only flushes.
class TConPacer {
public:
    explicit TConPacer(TTerminal& t);
    void Step(std::uint16_t ms);

private:
    TTerminal& Term;
    std::int64_t Due;
};
void ConReset(TTerminal& t);

// What attribute bit 7 shows on the screen while the object lives; the
// mode before it comes back at its end.
class TBit7Scope {
public:
    TBit7Scope(TOutput& screen, TBit7 mode);
    ~TBit7Scope();
    TBit7Scope(const TBit7Scope&) = delete;
    TBit7Scope& operator=(const TBit7Scope&) = delete;

private:
    TOutput& Screen;
    TBit7 Before;
};

// The date and time the MCI codes print.
struct TClockStamp {
    std::uint16_t Year, Month, Day, Hour, Minute, Second;
};

TClockStamp ReadClock();
TText StampText(const TClockStamp& stamp, const TText& mask);
