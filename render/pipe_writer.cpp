// The pipe and MCI code writers: sinks of the escape parser that write a
// text onto the terminal's canvas, its colour codes and MCI codes acted on.
#include "render/pipe_writer.h"

#include "render/esc_parser.h"
#include "term/console.h"

namespace {

void PerformCursorCode(unsigned char y) {
    switch (y) {
    case 'C': ConGotoCol(static_cast<std::uint8_t>(TermCols / 2)); break;
    case 'D': ConGotoRow(static_cast<std::uint8_t>(ConRow() + 1)); break;
    case 'L': ConGotoCol(static_cast<std::uint8_t>(ConCol() - 1)); break;
    case 'R': ConGotoCol(static_cast<std::uint8_t>(ConCol() + 1)); break;
    case 'S': ConGotoCol(1); break;
    case 'U': ConGotoRow(static_cast<std::uint8_t>(ConRow() - 1)); break;
    default: break;
    }
}

// The action of one MCI code whose first character is known to be one of them.
void PerformMciCode(unsigned char x, unsigned char y) {
    const auto is = [&](char a, char b) { return x == a && y == b; };
    if (x == '[')
        PerformCursorCode(y);
    else if (is('B', 'E'))
        Screen->QueueText(TText::Of(7));  // outside the cell model
    else if (is('C', 'L'))
        ConClear();
    else if (is('C', 'P'))
        ConClearEol();
    else if (is('C', 'R'))
        ConNewLine();
    else if (is('D', 'E'))
        ConDelay(500);
    else if (is('D', 'M'))
        ConDelay(70);
    else if (is('D', 'S'))
        ConDelay(1000);
    else if (is('O', 'S'))
        ConWrite("Unix");
    else if (is('P', 'A'))
        ConReadKey();
    else if (is('P', 'I'))
        ConWrite(TText::Of(Screen->PipeMark));
    else if (is('P', 'M')) {
        PutPiped(*Screen, PausePrompt);
        ConReadKey();
    } else if (is('R', 'S'))
        ConRestoreScreen(SavedImage);
    else if (is('S', 'S'))
        ConSaveScreen(SavedImage);
    else if (is('T', 'D'))
        ConWrite(StampText(ReadClock(), "dd/mm/yyyy"));
    else if (is('T', 'T'))
        ConWrite(StampText(ReadClock(), "hh:II"));
    else if (is('X', 'X'))
        ConWrite(" ");
}

// Pipe-coded text onto the terminal's canvas: the parser's sink.
class TPipedSink : public TEscSinkBase {
public:
    explicit TPipedSink(TOutput& out) : Out(out) {}
    void Text(unsigned char b) { Out.PutChar(b); }
    void Control(unsigned char b) { Out.PutChar(b); }
    void PipeColour(std::uint8_t n) { Out.SetPipeColour(n); }
    void Mci(unsigned char x, unsigned char y) { PerformMciCode(x, y); }
    TOutput& Out;
};

void WritePiped(TOutput& out, const TText& s, TPipeRule rule, bool mci) {
    TEscParser parser(TEscSyntax{false, rule, mci, out.PipeMark});
    TPipedSink sink(out);
    EscFeed(parser, s.View(), sink);
}

// At (col, row) in attr; the attribute and cursor from before come back.
void WritePipedAt(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s, bool mci) {
    const std::uint8_t oldAttr = ConGetAttr();
    const std::uint8_t oldCol = ConCol();
    const std::uint8_t oldRow = ConRow();
    ConGoto(col, row);
    ConSetAttr(attr);
    WritePiped(*Screen, s, TPipeRule::Writer, mci);
    ConSetAttr(oldAttr);
    ConGoto(oldCol, oldRow);
}

}  // namespace

bool ConMciCode(const TText& code) {
    if (!IsMciCode(code.View())) return false;
    PerformMciCode(code.At(1), code.At(2));
    return true;
}

void ConWritePiped(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    WritePipedAt(col, row, attr, s, true);
}

void ConWritePipedText(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const TText& s) {
    WritePipedAt(col, row, attr, s, false);
}

void PutPiped(TOutput& out, const TText& s) { WritePiped(out, s, TPipeRule::Output, false); }
