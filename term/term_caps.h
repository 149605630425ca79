// What the reader's terminal can do and the strings that make it do it, read
// from the terminfo database for $TERM. An entry that is missing, or that
// cannot place the cursor the ANSI way, gives the plain ANSI set every
// terminal of the Linux console's and xterm's families understands.
#pragma once

#include <cstdint>
#include <string>

// How many colours beyond the 16 the terminal can be given.
enum class TColourDepth : std::uint8_t {
    Sixteen,
    Indexed256,  // the 256-colour palette
    Direct,      // any 24-bit colour
};

struct TTermCaps {
    // The entry was found and drives the terminal.
    bool FromEntry = false;
    // The entry has no cursor addressing (a dumb terminal): the program can
    // draw nothing and says so; it then goes on with the ANSI set.
    bool CannotPlaceCursor = false;
    // Cleared and erased cells take the current background (bce); without
    // it they take the terminal's default colours.
    bool BackColourErase = true;
    // Bright foregrounds are bold plus the dark colour (fewer than 16
    // colours, as on the Linux console) rather than colours 8-15.
    bool BrightByBold = true;
    // Writing the last column of the last row leaves the wrap pending
    // instead of scrolling at once.
    bool PendingWrap = true;

    // By PC colour number 0-15: the foreground strings (8-15 empty where
    // BrightByBold) and the background strings (8-15 empty where the
    // terminal has no bright backgrounds).
    std::string Fore[16];
    std::string Back[16];
    TColourDepth Depth = TColourDepth::Sixteen;
    // The entry's setaf and setab, which take a colour number (an index of
    // 256, or 0xRRGGBB where the depth is Direct); empty at Sixteen.
    std::string ForeFormat;
    std::string BackFormat;
    std::string Bold;
    std::string Blink;
    std::string Reset;
    std::string HideCursor;
    std::string ShowCursor;
    std::string KeypadOn;
    std::string KeypadOff;
    std::string AltScreenOn;
    std::string AltScreenOff;
    // Mouse reports (the wheel and the buttons) on and off again; empty
    // where the terminal sends none, and where they are not wanted.
    std::string MouseOn;
    std::string MouseOff;
    std::string ClearScreen;
    std::string EraseToLineEnd;
    // Scrolling a region, present only where the terminal does it the ANSI
    // way: ScrollUp (index) at the region's bottom row, ScrollDown (reverse
    // index) at its top row.
    bool CanScrollRegion = false;
    std::string ScrollUp;
    std::string ScrollDown;

    // The string that sets the foreground (or the background) nearest to
    // rgb at the entry's depth beyond 16; empty at Sixteen.
    std::string Colour(bool back, std::uint32_t rgb) const;
    // Cursor to terminal column col, row row (1-based).
    std::string CursorTo(int col, int row) const;
    // Scrolling limited to terminal rows top..bottom (1-based); the cursor
    // is then in an unknown place.
    std::string ScrollRegion(int top, int bottom) const;
};

// The ANSI set the program used before it read terminfo: 8 colours with
// bold for bright, background-colour erase, no keypad or alternate screen.
TTermCaps AnsiTermCaps();

// Whether the terminal named term shows bright colours as SGR 90-97 and
// 100-107 even where its entry has 8 colours: every terminal emulator and
// multiplexer does; the Linux console and the serial terminals do not.
bool TermHasBrightColours(const char* term);

// The capabilities of terminal type term (nullptr or "" for none): from its
// terminfo entry where the database has one, else AnsiTermCaps. Never fails.
TTermCaps LoadTermCaps(const char* term);
