// Screen model and console output: the 80 x 25 cell buffer, cursor and
// attribute, and the ANSI byte stream sent to standard output in batches.
#pragma once

#include <termios.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "term/cp437.h"
#include "text/text_value.h"

struct TCharInfo {
    std::uint8_t Attr;
    std::uint8_t Ch;
};

struct TConsoleLineRec {
    TCharInfo Cells[80];  // columns 1..80 at index 0..79
};

struct TConsoleScreenRec {
    TConsoleLineRec Rows[50];  // rows 1..50 at index 0..49
};

struct TConsoleImageRec {
    TConsoleScreenRec Rows;
    std::uint8_t Reserved[7];
};

// What attribute bit 7 shows. The magazine's own screens are drawn for
// blink; art made for a VGA with blink turned off ("iCE colours") and the
// text viewer's background choices mean the eight bright backgrounds.
enum class TBit7 : std::uint8_t {
    Blink,
    BrightOrBlink,  // blink where the terminal has no bright backgrounds, as VGA did
    BrightOrPlain,  // the plain background there: text never blinks
};

// Whether the terminal named by TERM shows bright backgrounds (SGR 100-107):
// every terminal emulator does; the Linux console and the serial terminals do not.
bool TermHasBrightBackgrounds(const char* term);

class TOutputLinux {
public:
    termios SavedTerm{};
    std::uint8_t Pending[1024] = {};
    std::uint16_t PendingLen = 0;
    std::uint8_t CurAttr = 7;
    std::uint8_t TopRow = 1;
    std::uint8_t BottomRow = 25;
    std::uint8_t CurCol = 1;
    std::uint8_t CurRow = 1;
    unsigned char PipeMark = '|';
    TConsoleScreenRec Cells{};
    // While false, nothing is written and flushed bytes are dropped.
    bool Enabled = false;
    // How bytes 128-255 leave: the start-up choice at the time of creation.
    TTermEncoding Encoding = TermEncoding;
    // Positions of Pending that hold a cell's character rather than part of
    // a sequence: in UTF-8 they leave as the cell's glyph.
    std::bitset<1024> PendingGlyph;

    // The reader's terminal is a view of the 80 x 25 canvas above: its size,
    // the canvas's offset in it (centred when larger; top left, clipped,
    // when smaller) and where its cursor is believed to stand, in terminal
    // coordinates. TermWrap: the cursor sits in the last column with the
    // terminal's own wrap still to come. Nothing sent relies on the
    // terminal's wrap or scroll: where the canvas cursor moves in a way the
    // terminal would not follow, the terminal's cursor is placed anew.
    int ViewCols = 80;
    int ViewRows = 25;
    int OffCol = 0;
    int OffRow = 0;
    int TermCol = 1;
    int TermRow = 1;
    bool TermWrap = false;
    bool TermKnown = false;
    // Whether the terminal's cursor is to be seen (only in the line editor).
    bool CursorShown = false;
    TBit7 Bit7 = TBit7::Blink;
    bool BrightBackgrounds = TermHasBrightBackgrounds(std::getenv("TERM"));

    explicit TOutputLinux(bool enabled);
    ~TOutputLinux();
    TOutputLinux(const TOutputLinux&) = delete;
    TOutputLinux& operator=(const TOutputLinux&) = delete;

    void SetTerminalRaw(bool on);
    // The one place where bytes leave for standard output. Everything before
    // it (cells, Pending) holds code page 437 bytes; in UTF-8 mode each byte
    // 128-255 leaves here as the UTF-8 form of its glyph.
    void WriteBytes(const std::uint8_t* bytes, std::size_t count) const;
    void SendRaw(const TText& s);
    void QueueText(const TText& s);
    // Writes what is queued. Called before every wait, when the buffer
    // fills, and at the end; the operations themselves only queue.
    void FlushOutput();
    // Before a wait: the visible cursor where the canvas cursor is, then
    // FlushOutput.
    void FlushForWait();
    TText ColourSequence(std::uint8_t attr) const;
    // From any terminal state to attr: a reset, then every part named.
    TText FullColourSequence(std::uint8_t attr) const;
    void SetColour(std::uint8_t attr);
    // Pipe colour code n: below 16 the foreground, from 16 on the background
    // n - 16 (modulo 256); the other half is kept, blink cleared.
    void SetPipeColour(std::uint8_t n);
    void MoveCursor(std::uint8_t col, std::uint8_t row);
    void ClearAll();
    void ClearToLineEnd();
    void PutChar(unsigned char c);
    void PutText(const TText& s);
    void PutLine(const TText& s);
    void PutTextAt(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s);
    void PutPiped(const TText& s);
    // Outside columns 1-80 and rows 1-50 there is no cell: the answer is 7.
    std::uint8_t CellAttr(std::uint8_t col, std::uint8_t row) const;
    void CaptureScreen(TConsoleImageRec& image) const;
    void RepaintScreen(TConsoleImageRec image);

    // The terminal view. MeasureView asks the terminal for its size (80 x 25
    // when it cannot tell) and places the canvas; Refresh clears the whole
    // terminal and paints every cell from the model, leaving the model as
    // it was (after a resize, or when the program resumes after a stop).
    void MeasureView();
    bool ViewTooSmall() const;
    void Refresh();
    void ShowCursor(bool on);
    // Paints count cells straight onto the terminal from terminal column
    // termCol of row termRow, outside the canvas model: for the art view,
    // which owns the whole window while it runs. Cells past the window's
    // right edge are dropped.
    void PaintCells(int termCol, int termRow, const TCharInfo* cells, int count);
    // Changes what bit 7 shows from now on; the terminal's colours are named
    // anew, since the same attribute may now need other bytes.
    void SetBit7(TBit7 mode);

private:
    TText Sgr(std::uint8_t from, std::uint8_t to, bool forceReset) const;
    void QueueGlyph(unsigned char c);
    void QueueCursorTo(int termCol, int termRow);
    bool Visible(int col, int row) const;
    bool TermAtCanvasCursor() const;
    void PlaceTermCursor(int col, int row, bool forGlyph);
    void ShowCell(int col, int row, unsigned char c);
    void EraseView();
    void DrawRow(int row);
};
