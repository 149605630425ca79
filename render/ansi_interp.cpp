// ANSI escape interpreter: what each part the parser finds does to the
// canvas. Cursor and attribute are always the canvas's.
#include "render/ansi_interp.h"

#include <algorithm>
#include <cstdint>

#include "text/text_helpers.h"

namespace {

// ANSI colour order to the PC order of the attribute.
constexpr std::uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The low byte of a parameter, 0 (or absent) meaning 1.
std::uint8_t LowCount(TCsiParams& p) {
    // Only the low byte counts, so 256 gives 0 and therefore 1, while 258 gives 2.
    const auto n = static_cast<std::uint8_t>(p.Next() & 255);
    return n == 0 ? 1 : n;
}

void SetRendition(TCanvas& c, TCsiParams p) {
    // A sequence without parameters resets to light grey on black. Otherwise the codes apply from
    // left to right, each to the attribute the one before it left.
    if (p.Empty()) {
        c.SetColour(7);
        return;
    }
    while (!p.Empty()) c.SetColour(AnsiRendition(c.CurAttr, static_cast<std::uint8_t>(p.Next() & 255)));
}

void CursorReport(TCanvas& c) {
    // The report is put on the canvas as text instead of being sent anywhere, row first; the text
    // is complete before it is put, so it holds the position from before.
    c.PutText(TText("\x1b[") + IntToText(c.CurRow) + TText(";") + IntToText(c.CurCol) + TText("R"));
}

}  // namespace

void TAnsiSink::Put(unsigned char b) {
    St.Canvas.PutChar(b);
    if (FromFile) St.AfterCr = b == 13;
}

void TAnsiSink::Text(unsigned char b) { Put(b); }

void TAnsiSink::Control(unsigned char b) {
    TCanvas& c = St.Canvas;
    switch (b) {
    case 0: break;
    case 9:  // eight columns on, wrapping at 256 before the move clamps it
        c.MoveCursor(static_cast<std::uint8_t>(c.CurCol + 8), c.CurRow);
        break;
    case 10:
        // A bare LF in a file also returns to column 1, so a CR is put first unless one has just
        // come. Text that is not from a file gets the LF alone.
        if (FromFile && !St.AfterCr) c.PutChar('\r');
        c.PutChar('\n');
        break;
    case 12: c.ClearAll(); break;
    case 14:
    case 15: c.PutChar('X'); break;
    // Returns early because Put has already set AfterCr; the line after the switch would wipe out
    // a CR just seen.
    default: Put(b); return;
    }
    if (FromFile) St.AfterCr = false;
}

void TAnsiSink::Csi(const TCsi& csi) {
    TCanvas& c = St.Canvas;
    TCsiParams p(csi.Params);
    // Held in 64 bits so that a large count can be subtracted or added before the result is
    // limited to the screen and narrowed to a byte.
    const std::int64_t col = c.CurCol;
    const std::int64_t row = c.CurRow;
    switch (csi.Command) {
    case TCsiCommand::CursorUp: c.MoveCursor(c.CurCol, static_cast<std::uint8_t>(std::max<std::int64_t>(1, row - p.Count()))); break;
    // The sum is cut to a byte before MoveCursor gets it: from row 20, a count of 250 gives 270,
    // which becomes 14.
    case TCsiCommand::CursorDown: c.MoveCursor(c.CurCol, static_cast<std::uint8_t>(row + LowCount(p))); break;
    case TCsiCommand::CursorForward: c.MoveCursor(static_cast<std::uint8_t>(std::min<std::int64_t>(80, col + p.Count())), c.CurRow); break;
    case TCsiCommand::CursorBack: c.MoveCursor(static_cast<std::uint8_t>(std::max<std::int64_t>(1, col - p.Count())), c.CurRow); break;
    case TCsiCommand::NextLine: c.MoveCursor(1, static_cast<std::uint8_t>(row + LowCount(p))); break;
    case TCsiCommand::Column: c.MoveCursor(1, c.CurRow); break;
    case TCsiCommand::Position: {
        // The row is the first parameter, so it must be read in a statement of its own: C++ does
        // not fix the order in which call arguments are evaluated.
        const std::uint8_t r = LowCount(p);
        c.MoveCursor(LowCount(p), r);
        break;
    }
    case TCsiCommand::EraseScreen: c.ClearAll(); break;
    case TCsiCommand::EraseLine:
        // 80 - column blanks: column 80 keeps its content and the cursor stays there.
        if (col < 80) c.PutText(RepeatChar(' ', static_cast<std::uint8_t>(80 - col)));
        break;
    case TCsiCommand::Rendition: SetRendition(c, p); break;
    case TCsiCommand::Report: CursorReport(c); break;
    case TCsiCommand::Save:
        St.SavedColumn = c.CurCol;
        St.SavedRow = c.CurRow;
        break;
    case TCsiCommand::Restore: c.MoveCursor(St.SavedColumn, St.SavedRow); break;
    default:  // "h" and every unsupported final byte: consumed without effect
        break;
    }
    // A CR can itself be the byte that ends a sequence; an LF after it then needs no added CR.
    if (FromFile) St.AfterCr = csi.Final == 13;
}

void TAnsiSink::Escape(unsigned char b) {
    if (FromFile) St.AfterCr = b == 13;
}

void TAnsiSink::PipeColour(std::uint8_t n) {
    // A parser of its own leaves St.Parser's state alone, and a sink not from a file leaves
    // AfterCr alone, while the colour still lands on the shared canvas.
    TEscParser escapes;
    TAnsiSink made(St, false);
    EscFeed(escapes, PipeToAnsi(n, St.Canvas.CurAttr).View(), made);
}

// Resets the parser alone; the canvas, the saved position and AfterCr keep their values.
void AnsiReset(TAnsiState& st) { st.Parser.Reset(); }

std::size_t AnsiFeedChar(TAnsiState& st, unsigned char b) {
    TAnsiSink sink(st, true);
    return st.Parser.Feed(b, sink);
}

void AnsiFeedString(TAnsiState& st, const TText& s) {
    // The parser lives in st, so a sequence begun in one call can be finished in the next.
    TAnsiSink sink(st, false);
    for (const unsigned char b : s) st.Parser.Feed(b, sink);
}

bool AnsiRenditionTaken(std::uint8_t code) {
    return code == 0 || code == 1 || code == 5 || code == 7 || (code >= 30 && code <= 37) || (code >= 40 && code <= 47);
}

// Has to agree with the cases of TAnsiSink::Csi: a command added to the enum counts as acting
// until it is listed here.
bool AnsiActsOn(TCsiCommand command) {
    switch (command) {
    case TCsiCommand::PreviousLine:
    case TCsiCommand::Mode:
    case TCsiCommand::Unknown: return false;
    default: return true;
    }
}

std::uint8_t AnsiRendition(std::uint8_t attr, std::uint8_t code) {
    // With other codes gone, the last return sees only 40 to 47, which keeps its index within
    // AnsiToPc.
    if (!AnsiRenditionTaken(code)) return attr;
    if (code == 0) return 7;
    if (code == 1) return attr | 8;
    if (code == 5) return attr | 128;
    if (code == 7) {
        // Swaps the two colours but leaves bit 7 in place and drops brightness: 0x1E, yellow on
        // blue, becomes 0x61.
        const std::uint8_t a = attr & ~8;
        return static_cast<std::uint8_t>(((a >> 4) & 7) | ((a & 7) << 4) | (a & 128));
    }
    if (code >= 30 && code <= 37) return static_cast<std::uint8_t>((attr & ~7) | AnsiToPc[code - 30]);
    return static_cast<std::uint8_t>((attr & 15) | (AnsiToPc[code - 40] << 4));
}

TText PipeToAnsi(std::uint8_t n, std::uint8_t attr) {
    static const char* const Fore[16] = {
        "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",
        "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m",
    };
    static const char* const Back[8] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                        "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};
    TText t;
    if (n <= 15) {
        // After a dark colour n is reused as a background code for the line below. With n 4 and
        // attribute 0x1E, the text is ESC[0;31m and then, n being 17, ESC[44m, which makes the
        // attribute 0x14. Numbers above 23 give an empty text.
        t = Fore[n];
        // "0;" reset the background too: put the current one back.
        if (n <= 7) n = static_cast<std::uint8_t>(16 + ((attr >> 4) & 7));
    }
    if (n >= 16 && n <= 23) t += TText(Back[n - 16]);
    return t;
}
