// The pipe and MCI code writers: sinks of the escape parser that write a
// text onto the terminal's canvas, its colour codes and MCI codes acted on.
#include "render/pipe_writer.h"

#include "render/esc_parser.h"
#include "term/console.h"

namespace {

void PerformCursorCode(TTerminal& t, unsigned char y) {
    switch (y) {
    case 'C': ConGotoCol(t, static_cast<std::uint8_t>(t.TermCols / 2)); break;
    case 'D': ConGotoRow(t, static_cast<std::uint8_t>(ConRow(t) + 1)); break;
    case 'L': ConGotoCol(t, static_cast<std::uint8_t>(ConCol(t) - 1)); break;
    case 'R': ConGotoCol(t, static_cast<std::uint8_t>(ConCol(t) + 1)); break;
    case 'S': ConGotoCol(t, 1); break;
    case 'U': ConGotoRow(t, static_cast<std::uint8_t>(ConRow(t) - 1)); break;
    default: break;
    }
}

// The action of one MCI code whose first character is known to be one of them.
void PerformMciCode(TTerminal& t, unsigned char x, unsigned char y) {
    const auto is = [&](char a, char b) { return x == a && y == b; };
    if (x == '[')
        PerformCursorCode(t, y);
    else if (is('B', 'E'))
        t.Screen->QueueText(TText::Of(7));  // outside the cell model
    else if (is('C', 'L'))
        ConClear(t);
    else if (is('C', 'P'))
        ConClearEol(t);
    else if (is('C', 'R'))
        ConNewLine(t);
    else if (is('D', 'E'))
        ConDelay(t, 500);
    else if (is('D', 'M'))
        ConDelay(t, 70);
    else if (is('D', 'S'))
        ConDelay(t, 1000);
    else if (is('O', 'S'))
        ConWrite(t, "Unix");
    else if (is('P', 'A'))
        ConReadKey(t);
    else if (is('P', 'I'))
        ConWrite(t, TText::Of(t.Screen->PipeMark));
    else if (is('P', 'M')) {
        PutPiped(*t.Screen, t.PausePrompt);
        ConReadKey(t);
    } else if (is('R', 'S'))
        ConRestoreScreen(t, t.SavedImage);
    else if (is('S', 'S'))
        ConSaveScreen(t, t.SavedImage);
    else if (is('T', 'D'))
        ConWrite(t, StampText(ReadClock(), "dd/mm/yyyy"));
    else if (is('T', 'T'))
        ConWrite(t, StampText(ReadClock(), "hh:II"));
    else if (is('X', 'X'))
        ConWrite(t, " ");
}

// Pipe-coded text onto the terminal's canvas: the parser's sink.
// MCI codes act on the terminal; without one (the output object's own
// writer) the parser reports none.
class TPipedSink : public TEscSinkBase {
public:
    TPipedSink(TOutput& out, TTerminal* term) : Out(out), Term(term) {}
    void Text(unsigned char b) { Out.PutChar(b); }
    void Control(unsigned char b) { Out.PutChar(b); }
    void PipeColour(std::uint8_t n) { Out.SetPipeColour(n); }
    void Mci(unsigned char x, unsigned char y) {
        if (Term != nullptr) PerformMciCode(*Term, x, y);
    }
    TOutput& Out;
    TTerminal* Term;
};

void WritePiped(TOutput& out, TTerminal* term, const TText& s, TPipeRule rule) {
    TEscParser parser(TEscSyntax{false, rule, term != nullptr, out.PipeMark});
    TPipedSink sink(out, term);
    EscFeed(parser, s.View(), sink);
}

// At (col, row) in attr; the attribute and cursor from before come back.
void WritePipedAt(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s, bool mci) {
    const std::uint8_t oldAttr = ConGetAttr(t);
    const std::uint8_t oldCol = ConCol(t);
    const std::uint8_t oldRow = ConRow(t);
    ConGoto(t, col, row);
    ConSetAttr(t, attr);
    WritePiped(*t.Screen, mci ? &t : nullptr, s, TPipeRule::Writer);
    ConSetAttr(t, oldAttr);
    ConGoto(t, oldCol, oldRow);
}

}  // namespace

bool ConMciCode(TTerminal& t, const TText& code) {
    if (!IsMciCode(code.View())) return false;
    PerformMciCode(t, code.At(1), code.At(2));
    return true;
}

void ConWritePiped(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    WritePipedAt(t, col, row, attr, s, true);
}

void ConWritePipedText(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    WritePipedAt(t, col, row, attr, s, false);
}

void PutPiped(TOutput& out, const TText& s) { WritePiped(out, nullptr, s, TPipeRule::Output); }
