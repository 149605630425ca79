#include "widgets/console_at.h"

#include "render/pipe_writer.h"
#include "term/console.h"

void WriteAt(int col, int row, int attr, const TText& s) { ConWriteAt(Narrow8(col), Narrow8(row), Narrow8(attr), s); }

void WritePipedAt(int col, int row, int attr, const TText& s) {
    ConWritePipedText(Narrow8(col), Narrow8(row), Narrow8(attr), s);
}

void GotoAt(int col, int row) { ConGoto(Narrow8(col), Narrow8(row)); }
