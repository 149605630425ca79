// Screen model and console output: the 80 x 25 cell buffer, cursor and
// attribute, and the ANSI byte stream sent to standard output in batches.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "term/cp437.h"
#include "text/text_value.h"

struct TCharInfo {
    std::uint8_t Attr;
    std::uint8_t Ch;
};

struct TConsoleLineRec {
    TCharInfo Cells[80];   // columns 1..80 at index 0..79
};

struct TConsoleScreenRec {
    TConsoleLineRec Rows[50];   // rows 1..50 at index 0..49
};

struct TConsoleImageRec {
    TConsoleScreenRec Rows;
    std::uint8_t Reserved[7];
};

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
    void FlushOutput();
    TText ColourSequence(std::uint8_t attr) const;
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
};
