// Console layer: free functions over the global Screen and TermKeys, and
// the layer's globals. The pipe and MCI code writer is render/pipe_writer.h. The terminal guard that
// measures the terminal at process start is in term/term_guard.h.
#pragma once

#include <cstdint>

#include "term/key_source.h"
#include "term/screen_output.h"
#include "text/text_value.h"

// The terminal's key source, created by the program's main routine after
// Screen (term/screen_output.h) and destroyed at shutdown.
extern TKeySource* TermKeys;

// The canvas the program draws on: 80 x 25 whatever the terminal's size,
// which the output object's view handles (centred or clipped).
extern std::uint8_t TermCols;
extern std::uint8_t TermRows;
// The screen the MCI codes "SS" and "RS" save and restore.
extern TConsoleImageRec SavedImage;
// The text the MCI code "PM" shows before it waits for a key.
extern TText PausePrompt;

void ConWrite(const TText& s);
void ConWriteLine(const TText& s);
void ConNewLine();
void ConClear();
void ConClearEol();
void ConGoto(std::uint8_t col, std::uint8_t row);
void ConGotoCol(std::uint8_t col);
void ConGotoRow(std::uint8_t row);
std::uint8_t ConCol();
std::uint8_t ConRow();
unsigned char ConCharAt(std::uint8_t col, std::uint8_t row);
std::uint8_t ConAttrAt(std::uint8_t col, std::uint8_t row);
void ConSetAttr(std::uint8_t attr);
std::uint8_t ConGetAttr();
void ConSetFore(std::uint8_t colour);
void ConWriteAt(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s);
// Rows first..last move up by shift (down when negative), for the caller to
// draw the rows moved into; the terminal is scrolled to match.
void ConScrollRows(std::uint8_t first, std::uint8_t last, int shift);
void ConSaveScreen(TConsoleImageRec& image);
void ConRestoreScreen(const TConsoleImageRec& image);
void ConFlush();
std::uint8_t ConReadKey();
// The canvas cell a mouse key points at; false for any other key and for
// a cell in the margins around the canvas.
bool ConMouseCell(const TKey& key, std::uint8_t& col, std::uint8_t& row);
void ConDelay(std::uint16_t ms);

// The steps of a timed sequence (a wipe, the start-up pause) paced against
// absolute deadlines on the program clock: each step ends at the start plus
// the sum of the steps so far, so the time drawing and flushing take is not
// added to every step. A step already overdue only flushes.
class TConPacer {
public:
    TConPacer();
    void Step(std::uint16_t ms);

private:
    std::int64_t Due;
};
void ConReset();

// What attribute bit 7 shows on Screen while the object lives; the mode
// before it comes back at its end.
class TBit7Scope {
public:
    explicit TBit7Scope(TBit7 mode);
    ~TBit7Scope();
    TBit7Scope(const TBit7Scope&) = delete;
    TBit7Scope& operator=(const TBit7Scope&) = delete;

private:
    TBit7 Before;
};

// The date and time the MCI codes print.
struct TClockStamp {
    std::uint16_t Year, Month, Day, Hour, Minute, Second;
};

TClockStamp ReadClock();
TText StampText(const TClockStamp& stamp, const TText& mask);
