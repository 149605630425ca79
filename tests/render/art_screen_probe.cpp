// Draws one art file through ShowAnsiFile on the terminal it is given as
// standard output, in code page 437 or (third argument "utf8") in UTF-8,
// then writes Screen's cell model for rows 1-25 (attribute and character of
// each cell) to the dump file, for art_pty_test.
#include <fstream>
#include <string>

#include "render/art_display.h"
#include "term/console.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    TermEncoding = std::string(argv[3]) == "utf8" ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
    Screen = new TOutput(true);
    TermKeys = new TKeySource();
    ShowAnsiFile(TText(argv[1]), 0);
    ConFlush();
    std::ofstream dump(argv[2], std::ios::binary);
    for (int row = 0; row < 25; ++row) {
        dump.write(reinterpret_cast<const char*>(Screen->Cells.Rows[row].Cells), sizeof(TConsoleLineRec));
    }
    delete Screen;
    delete TermKeys;
    return dump ? 0 : 1;
}
