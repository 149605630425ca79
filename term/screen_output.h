// The screen model and the one path to the terminal. Every operation works
// on the 80 x 25 cell model only; FlushOutput compares the picture the model
// makes (the canvas centred in the terminal, or the notice) with a shadow of
// what the terminal shows and sends only the differences, in one write.
#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "term/canvas.h"
#include "term/cp437.h"
#include "term/term_caps.h"
#include "term/term_colour.h"
#include "text/text_value.h"

// What one terminal cell shows as far as the program knows: a PC attribute
// 0-255, ShownDefault (a blank in the terminal's own colours) or
// ShownUnknown. Fg and Bg, where set, are the colours the attribute stands
// for on a terminal with more than 16 (art with a palette or 24-bit colours).
struct TShownCell {
    std::uint16_t Attr;
    std::uint8_t Ch;
    std::uint32_t Fg = NoRgb;
    std::uint32_t Bg = NoRgb;
    friend bool operator==(const TShownCell&, const TShownCell&) = default;
};
inline constexpr std::uint16_t ShownDefault = 0x100;
inline constexpr std::uint16_t ShownUnknown = 0x200;

// The terminal's current colours and attributes, as last set.
struct TPen {
    bool Known = false;
    std::uint8_t Fg = 0;  // the colour string last sent, PC numbering 0-15
    std::uint8_t Bg = 0;
    bool Bold = false;
    bool Blink = false;
    std::uint32_t FgRgb = NoRgb;  // the colour last sent beyond the 16, if it was one
    std::uint32_t BgRgb = NoRgb;
};

// What attribute bit 7 shows. The magazine's own screens are drawn for
// blink; art made for a VGA with blink turned off ("iCE colours") and the
// text viewer's background choices mean the eight bright backgrounds.
enum class TBit7 : std::uint8_t {
    Blink,
    BrightOrBlink,  // blink where the terminal has no bright backgrounds, as VGA did
    BrightOrPlain,  // the plain background there: text never blinks
};

// The bytes that turn the terminal's pen into the one that shows attr, and
// pen updated to it. A reset comes first when the pen is unknown or bold or
// blink must go; after a reset both colours are named, so the terminal's
// own default colours never show.
std::string PenChange(const TTermCaps& caps, TPen& pen, std::uint8_t attr, TBit7 bit7 = TBit7::Blink);
// The same for a cell: its Fg and Bg where it has them and the terminal
// shows more than 16 colours, else its attribute.
std::string PenChange(const TTermCaps& caps, TPen& pen, const TShownCell& cell, TBit7 bit7 = TBit7::Blink);

// The largest window the picture is made for: a larger one (a size any
// caller can set over SSH or telnet) is treated as this one, its canvas in
// the same place, so memory and work stay bounded whatever size is claimed.
// Beside the 1000 x 1000 bound, the cells of the shadow and the picture
// (each with room for colours of its own) stay within 16 MB: a window of
// more cells keeps its width and loses rows.
inline constexpr int MaxViewCols = 1000;
inline constexpr int MaxViewRows = 1000;
inline constexpr std::size_t MaxViewBytes = 16u << 20;
inline constexpr int MaxViewCells = static_cast<int>(MaxViewBytes / (2 * sizeof(TShownCell)));

// Fills the whole terminal, cols x rows cells row by row, instead of the
// canvas: a view of art wider or taller than the canvas. The cells come
// filled with blanks in attribute 7.
using TWindowPainter = std::function<void(std::vector<TShownCell>& cells, int cols, int rows)>;

// The terminal: the canvas it shows, and what keeps the terminal in step
// with it. The program's one output object is its terminal's Screen
// (term/terminal.h).
class TOutput : public TCanvas {
public:
    TTermCaps Caps;
    unsigned char PipeMark = '|';
    // While false, nothing is written.
    bool Enabled = false;
    // How bytes 128-255 leave: the start-up choice at the time of creation.
    TTermEncoding Encoding = TTermEncoding::Cp437;
    // Where the picture is written: standard output, or (for a test) a pipe.
    // Only the terminal on standard output is switched to raw mode and
    // guarded.
    int Fd = 1;

    // The terminal is a view of the 80 x 25 canvas: its size and the
    // canvas's offset in it (centred when larger; top left, clipped, when
    // smaller). The margins show black blanks.
    int ViewCols = 80;
    int ViewRows = 25;
    int OffCol = 0;
    int OffRow = 0;
    // Whether the terminal's cursor is to be seen (only in the line editor);
    // it then stands on the canvas cursor after every flush.
    bool CursorShown = false;
    // Lines shown centred on a black terminal instead of the canvas while
    // not empty (the notice of a window too small); the first is bright.
    std::vector<std::string> Notice;
    // While set (and no notice is up), every flush takes the terminal's
    // picture from it, at the terminal's size then.
    TWindowPainter WindowPainter;
    TBit7 Bit7 = TBit7::Blink;

    // The shadow: what the terminal shows, cell by cell, its pen, its
    // cursor, and whether it shows its cursor. TermWrap: the cursor sits in
    // the last column with the terminal's own wrap still to come.
    std::vector<TShownCell> Shown;
    // The picture of the last flush, kept so that its blank margins need
    // not be made and compared again while only the canvas shows.
    std::vector<TShownCell> Picture;
    bool PictureIsCanvas = false;
    TPen Pen;
    int TermCol = 1;
    int TermRow = 1;
    bool TermWrap = false;
    bool TermKnown = false;
    bool TermCursorShown = false;
    // Bytes outside the picture (the bell, the character set), sent ahead
    // of it at the next flush.
    std::string Extra;
    // Whether the terminal is still taken (alternate screen, keypad mode),
    // and whether it was given back for good.
    bool Taken = false;
    bool Closed = false;
    // The canvas as the last flush left the terminal, and which of its rows
    // (bit row - 1) hold for the shadow: a row still the same in the canvas
    // needs no comparing. A scroll the caller announced moves them along.
    TConsoleScreenRec Flushed{};
    std::uint64_t FlushedRows = 0;
    struct TRowScroll {
        int First = 0, Last = 0, Shift = 0;  // Shift 0: none announced
    };
    TRowScroll Announced;
    // Write counters, for the benches.
    std::uint64_t WriteCount = 0;
    std::uint64_t ByteCount = 0;

    // Takes the terminal (raw mode, alternate screen, keypad transmit, the
    // cursor hidden) and paints a cleared canvas; a terminal that cannot
    // place its cursor is left alone until TakeAsAnsi.
    explicit TOutput(bool enabled);
    TOutput(bool enabled, const TTermCaps& caps, TTermEncoding encoding = TTermEncoding::Cp437, int fd = 1);
    ~TOutput();
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    void SetTerminalRaw(bool on);
    void QueueText(const TText& s);
    // Sends the differences between the picture and the shadow in one write.
    // Called before every wait and at the end.
    void FlushOutput();
    // Pipe colour code n: below 16 the foreground, from 16 on the background
    // n - 16 (modulo 256); the other half is kept, blink cleared.
    void SetPipeColour(std::uint8_t n);
    // Moves canvas rows first..last, whole rows, up by shift (down when
    // negative); the rows moved into keep what they held, for the caller to
    // draw. The next flush scrolls the terminal by as much, where it can,
    // instead of looking for the move.
    void ScrollRows(int first, int last, int shift);

    // MeasureView asks the terminal for its size (80 x 25 when it cannot
    // tell) and places the canvas. Refresh forgets the shadow, so the next
    // flush clears the terminal and paints every cell (after a resize, a
    // resume or at the reader's request); Retake first sends again what
    // takes the terminal, which a stop gave back.
    void MeasureView();
    bool ViewTooSmall() const;
    void Refresh();
    void Retake();
    void ShowCursor(bool on);
    // Changes what bit 7 shows from now on; the cells that hold it are sent
    // again at the next flush.
    void SetBit7(TBit7 mode);
    // Lines written as they are, for a terminal the picture cannot reach.
    void WritePlain(const std::string& text);
    // The reader goes on with a terminal that cannot place its cursor: it is
    // driven with the ANSI set.
    void TakeAsAnsi();
    // Gives the terminal back (flushing first): colours reset, cursor shown,
    // keypad mode off, the normal screen back, and then goodbye written on
    // it, ending on a fresh line. Without an alternate screen the terminal
    // is cleared first; a terminal never taken only gets the goodbye. Later
    // calls do nothing.
    void Close(const std::string& goodbye);

private:
    bool OnTerminal() const;
    void Take();
    void ArmGuard() const;
    void BuildNoticePicture(std::vector<TShownCell>& picture) const;
    // The part of the terminal a flush compares: all of it, or the canvas
    // alone when the margins around it are known to be blank on both sides.
    struct TBand {
        int FirstRow, LastRow, FirstCol, LastCol;
    };
    TBand ChangedBand(bool marginsKnown) const;
    void BuildPicture(bool marginsKnown);
    int RowDifferences(const std::vector<TShownCell>& picture, int pictureRow, int shownRow, int limit,
                       const TBand& band) const;
    void ScrollIfShifted(std::string& out, const std::vector<TShownCell>& picture, const TBand& band);
    void ScrollBand(std::string& out, int top, int bottom, int shift);
    bool ScrollAnnounced(std::string& out);
    bool FlushChangedRows(std::string& out);
    void RememberCanvas();
    void ClearTerminal(std::string& out);
    void MoveTermCursor(std::string& out, int termCol, int termRow);
    void SendCell(std::string& out, int termCol, int termRow, const TShownCell& cell);
    void DiffRow(std::string& out, const std::vector<TShownCell>& picture, int termRow);
    void Write(const std::string& bytes);
    std::string PenTo(std::uint8_t attr);
    std::string PenTo(const TShownCell& cell);
};
