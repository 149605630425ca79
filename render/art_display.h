// ANSI art file display: draws a file byte by byte through the escape
// interpreter, with 6 ms pauses the reader can speed up, slow down or stop,
// and pipe colour codes turned into escape text. The bytes go through the
// escape parser with the art rule for pipe codes; the display reads the two
// bytes after a "|" at once and gives back those that make no code.
#pragma once

#include <cstdint>

#include "render/ansi_interp.h"
#include "term/console.h"
#include "text/file_io.h"
#include "text/text_value.h"

inline constexpr std::uint16_t ArtBlockSize = 4096;
inline constexpr std::uint16_t ArtPauseMs = 6;

// Where a byte handed out by ReadArtChar came from, so that GiveBack can
// return it to the same place.
enum class TArtOrigin : std::uint8_t { Block, Held, End };

using TArtPause = void (*)(TTerminal& t, std::uint16_t ms);

// State of one display call; everything ends with it.
class TArtDisplay {
public:
    // Draws on the terminal's screen and takes its keys.
    explicit TArtDisplay(TTerminal& term) : Term(term), Ansi(*term.Screen) {
        Ansi.Parser.Syntax.Pipes = TPipeRule::Art;
    }

    TTerminal& Term;
    TAnsiState Ansi;
    // The file while the display reads it; its owner is the display call.
    int File = -1;
    std::uint8_t Block[ArtBlockSize] = {};
    std::uint16_t Count = 0;     // bytes in Block from the last read
    std::uint16_t Position = 0;  // 1-based index of the byte last taken from Block (1 at the end)
    bool Stop = false;
    // Escape was pressed: the rest of the picture is drawn at once, with no
    // pauses and no more keys taken, so a screen is never left half drawn.
    bool Skipping = false;
    std::int32_t Speed = 0;
    TArtPause Pause = ConDelay;
    // The file has ended (or a read failed); every further read gives 26.
    bool AtEnd = false;
    // Bytes given back that lie before the current block; the last is read first.
    std::uint8_t Held[2] = {};
    std::uint8_t HeldCount = 0;
    // Origins of the last two bytes handed out, the latest at index 1.
    TArtOrigin Recent[2] = {TArtOrigin::End, TArtOrigin::End};

    TArtDisplay(const TArtDisplay&) = delete;
    TArtDisplay& operator=(const TArtDisplay&) = delete;
};

// Draws the file at the cursor in the current attribute; speed is the number
// of byte positions between pauses, 0 or less for none. Keys are looked at
// once per block and once per pause: the display takes its own (Escape,
// "+", "-", "*", "/") while they come first in the queue, and leaves every
// other key, and all behind it, for whatever reads next. Escape cuts the
// drawing short: what is left of the picture appears at once.
void ShowAnsiFile(TTerminal& t, const TText& name, std::int32_t speed);
// The same from a descriptor open at the file's start, which the display
// takes over (the sealed copy of a file the program wrote); name is the
// file's own, for the line that says it is missing when file holds none.
void ShowAnsiFile(TTerminal& t, TFd file, const TText& name, std::int32_t speed);
// ShowAnsiFile on a display object the caller has set up.
void RunArtDisplay(TArtDisplay& d, const TText& name, std::int32_t speed);
void RunArtDisplay(TArtDisplay& d, TFd file, const TText& name, std::int32_t speed);

// The keys an art display takes while it draws: Escape and the speed keys.
bool IsArtKey(const TKey& key);

// The next byte of the file; 26 from the end of the file on.
std::uint8_t ReadArtChar(TArtDisplay& d);

