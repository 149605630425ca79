// Writes the proof sheets' code page 437 font, 8 x 16 cells, as C++ source:
// each of the 256 cell glyphs (term/cp437) is taken from the first of the
// console fonts given (PSF 1 or 2, gzipped, with a Unicode table) that has it.
// Usage: vesk_proof_font OUT.cpp FONT.psf.gz...
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "term/cp437.h"

namespace {

constexpr int GlyphRows = 16;

// Glyphs the console fonts hold under a neighbouring code point only.
const std::map<char32_t, char32_t> Alike = {
    {0x25BA, 0x25B6},  // black right-pointing pointer / triangle
    {0x25C4, 0x25C0},  // black left-pointing pointer / triangle
};

struct TPsf {
    std::vector<std::uint8_t> Glyphs;  // GlyphRows bytes a glyph
    std::map<char32_t, std::size_t> Index;
};

std::uint32_t Le32(const std::string& d, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 3])) << 24;
}

bool ReadGz(const char* path, std::string& out) {
    gzFile f = gzopen(path, "rb");
    if (f == nullptr) return false;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return gzclose(f) == Z_OK && n == 0;
}

// One UTF-8 character of the Unicode table at d[at]; at moves past it.
char32_t NextUtf8(const std::string& d, std::size_t& at) {
    const auto b = static_cast<std::uint8_t>(d[at++]);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t u = more == 0 ? b : b & (0x3F >> more);
    while (more-- > 0 && at < d.size()) u = u << 6 | (static_cast<std::uint8_t>(d[at++]) & 0x3F);
    return u;
}

std::uint16_t Le16(const std::string& d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[at]) | static_cast<std::uint8_t>(d[at + 1]) << 8);
}

// PSF 1: 256 or 512 glyphs of 8 x 16, then a table of 16-bit code points,
// 0xFFFF ending a glyph's and 0xFFFE starting its sequences.
bool LoadPsf1(const std::string& d, TPsf& font) {
    const auto mode = static_cast<std::uint8_t>(d[2]);
    const std::size_t count = (mode & 1) != 0 ? 512 : 256;
    if (static_cast<std::uint8_t>(d[3]) != GlyphRows || (mode & 2) == 0) return false;
    const std::size_t table = 4 + count * GlyphRows;
    if (table > d.size()) return false;
    font.Glyphs.assign(d.begin() + 4, d.begin() + static_cast<std::ptrdiff_t>(table));
    std::size_t at = table;
    for (std::size_t g = 0; g < count && at + 1 < d.size(); ++g) {
        bool sequence = false;
        for (; at + 1 < d.size(); at += 2) {
            const std::uint16_t u = Le16(d, at);
            if (u == 0xFFFF) break;
            if (u == 0xFFFE) sequence = true;
            if (!sequence) font.Index.emplace(u, g);
        }
        at += 2;
    }
    return true;
}

// PSF 2: a header, the glyphs, then a UTF-8 table, 0xFF ending a glyph's
// entries and 0xFE starting its sequences.
bool LoadPsf2(const std::string& d, TPsf& font) {
    if (d.size() < 32) return false;
    const std::uint32_t header = Le32(d, 8), flags = Le32(d, 12), count = Le32(d, 16), bytes = Le32(d, 20);
    const std::uint32_t height = Le32(d, 24), width = Le32(d, 28);
    if (width != 8 || height != GlyphRows || bytes != GlyphRows || (flags & 1) == 0) return false;
    const std::size_t table = header + std::size_t{count} * bytes;
    if (table > d.size()) return false;
    font.Glyphs.assign(d.begin() + header, d.begin() + static_cast<std::ptrdiff_t>(table));
    std::size_t at = table;
    for (std::size_t g = 0; g < count && at < d.size(); ++g) {
        bool sequence = false;
        while (at < d.size() && static_cast<std::uint8_t>(d[at]) != 0xFF) {
            if (static_cast<std::uint8_t>(d[at]) == 0xFE) {
                sequence = true;
                ++at;
                continue;
            }
            const char32_t u = NextUtf8(d, at);
            if (!sequence) font.Index.emplace(u, g);
        }
        ++at;
    }
    return true;
}

// A console font of 8 x 16 glyphs with a Unicode table; false otherwise.
bool LoadPsf(const char* path, TPsf& font) {
    std::string d;
    if (!ReadGz(path, d) || d.size() < 4) return false;
    if (static_cast<std::uint8_t>(d[0]) == 0x36 && static_cast<std::uint8_t>(d[1]) == 0x04) return LoadPsf1(d, font);
    return Le32(d, 0) == 0x864AB572 && LoadPsf2(d, font);
}

const std::uint8_t* Find(const std::vector<TPsf>& fonts, char32_t u) {
    for (const TPsf& f : fonts)
        if (const auto it = f.Index.find(u); it != f.Index.end()) return &f.Glyphs[it->second * GlyphRows];
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vesk_proof_font OUT.cpp FONT.psf.gz...\n");
        return 2;
    }
    std::vector<TPsf> fonts(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i)
        if (!LoadPsf(argv[i], fonts[static_cast<std::size_t>(i - 2)])) {
            std::fprintf(stderr, "vesk_proof_font: %s is no 8x16 console font with a Unicode table\n", argv[i]);
            return 1;
        }
    std::string out =
        "// Made by vesk_proof_font from the console fonts of console-setup-linux; do not edit.\n"
        "#include \"proof/cp437_font.h\"\n\nconst std::uint8_t Cp437Font[256][16] = {\n";
    for (int c = 0; c < 256; ++c) {
        const char32_t u = Cp437CellGlyph(static_cast<unsigned char>(c));
        const std::uint8_t* g = Find(fonts, u);
        if (g == nullptr && Alike.contains(u)) g = Find(fonts, Alike.at(u));
        if (g == nullptr) {
            std::fprintf(stderr, "vesk_proof_font: no font given has U+%04X (byte %d)\n", static_cast<unsigned>(u), c);
            return 1;
        }
        out += "    {";
        for (int r = 0; r < GlyphRows; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X%s", g[r], r + 1 < GlyphRows ? ", " : "");
            out += hex;
        }
        out += "},\n";
    }
    out += "};\n";
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written ? 0 : 1;
}
