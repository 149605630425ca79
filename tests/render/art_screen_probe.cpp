// Draws one art file through ShowAnsiFile on the terminal it is given as
// standard output, in code page 437 or (third argument "utf8") in UTF-8,
// then writes the screen's cell model for rows 1-25 (attribute and
// character of each cell) to the dump file, for art_pty_test.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "render/art_display.h"
#include "term/console.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    TTerminal term;
    term.Encoding = std::string(argv[3]) == "utf8" ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
    term.SetScreen(std::make_unique<TOutput>(true, LoadTermCaps(std::getenv("TERM")), term.Encoding));
    term.SetKeyboard(TKeySource(term.Waits));
    ShowAnsiFile(term, TText(argv[1]), 0);
    ConFlush(term);
    std::ofstream dump(argv[2], std::ios::binary);
    for (int row = 0; row < 25; ++row) {
        dump.write(reinterpret_cast<const char*>(term.Screen->Cells.Rows[row].Cells), sizeof(TConsoleLineRec));
    }
    return dump ? 0 : 1;
}
