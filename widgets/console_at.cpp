#include "widgets/console_at.h"

#include "render/pipe_writer.h"
#include "term/console.h"

void WriteAt(TTerminal& t, int col, int row, int attr, const TText& s) {
    ConWriteAt(t, Narrow8(col), Narrow8(row), Narrow8(attr), s);
}

void WritePipedAt(TTerminal& t, int col, int row, int attr, const TText& s) {
    ConWritePipedText(t, Narrow8(col), Narrow8(row), Narrow8(attr), s);
}

void GotoAt(TTerminal& t, int col, int row) { ConGoto(t, Narrow8(col), Narrow8(row)); }
