// Writes the code points a screen cell can show, one "U+XXXX" a line, for
// cutting the page's font down to them. Usage: vesk_page_glyphs OUT.txt
#include <cstdio>
#include <set>

#include "term/cp437.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk_page_glyphs OUT.txt\n");
        return 2;
    }
    std::set<char32_t> glyphs;
    for (int c = 0; c < 256; ++c) glyphs.insert(Cp437CellGlyph(static_cast<unsigned char>(c)));
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    for (const char32_t g : glyphs) std::fprintf(out, "U+%04X\n", static_cast<unsigned>(g));
    return std::fclose(out) == 0 ? 0 : 1;
}
