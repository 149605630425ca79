// ANSI escape interpreter: the sink of the escape parser that turns the
// bytes of an art file into characters, cursor moves, clears and attribute
// changes on a canvas (the terminal's, or a value of the checker's).
#pragma once

#include <cstdint>

#include "render/esc_parser.h"
#include "term/canvas.h"
#include "text/text_value.h"

// Interpreter state, owned by one art display call.
class TAnsiState {
public:
    explicit TAnsiState(TCanvas& canvas) : Canvas(canvas) {}

    TCanvas& Canvas;
    // Escapes on; pipe codes only where the owner turns them on (art files).
    TEscParser Parser;
    // Position stored by "s". A "u" with no "s" before it in the same
    // display goes to the top-left cell.
    std::uint8_t SavedColumn = 1;
    std::uint8_t SavedRow = 1;
    // The byte fed last was a CR, so a LF after it gets no CR of its own.
    bool AfterCr = false;
};

// The interpreter as the parser's sink. FromFile: bytes of the art file,
// whose LF gets a CR unless one came just before and which are recorded as
// previous; otherwise escape text made by the program.
class TAnsiSink : public TEscSinkBase {
public:
    TAnsiSink(TAnsiState& state, bool fromFile) : St(state), FromFile(fromFile) {}

    void Text(unsigned char b);
    void Control(unsigned char b);
    void Csi(const TCsi& csi);
    // A two-byte escape shows nothing.
    void Escape(unsigned char b);
    // A pipe colour code of an art file: its escape text, fed as
    // AnsiFeedString feeds.
    void PipeColour(std::uint8_t n);

    TAnsiState& St;
    bool FromFile;

private:
    void Put(unsigned char b);
};

// State := Text, parameters emptied.
void AnsiReset(TAnsiState& st);
// One byte of the art file; recorded as previous. The result is the number
// of bytes to feed again (see TEscParser::Feed; only with pipe codes on).
std::size_t AnsiFeedChar(TAnsiState& st, unsigned char b);
// Each byte as AnsiFeedChar, except that an LF gets no CR added and
// previous is left alone. Used for escape text the program makes.
void AnsiFeedString(TAnsiState& st, const TText& s);

// The effect of one rendition code (the low byte of an "m" parameter) on an
// attribute.
std::uint8_t AnsiRendition(std::uint8_t attr, std::uint8_t code);
// The rendition codes that change an attribute; the rest are dropped.
bool AnsiRenditionTaken(std::uint8_t code);
// The commands the interpreter carries out; it drops every other sequence.
bool AnsiActsOn(TCsiCommand command);

// The escape text of pipe colour code n (0 to 23) on attribute attr; codes
// 0-7 keep its background.
TText PipeToAnsi(std::uint8_t n, std::uint8_t attr);
