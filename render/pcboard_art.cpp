/*
 * Rewrites PCBoard colour and clear codes as escape sequences in one pass, copying the rest byte
 * for byte.
 */
#include "render/pcboard_art.h"

#include "render/attr_sgr.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string PcBoardToAnsi(std::string_view art) {
    std::string out;
    out.reserve(art.size());
    for (std::size_t i = 0; i < art.size(); ++i) {
        if (art[i] == '@' && art.substr(i, 5) == "@CLS@") {
            out += "\x1b[2J";
            // The loop's own step adds the fifth character.
            i += 4;
            continue;
        }
        if (art[i] == '@' && i + 3 < art.size() && (art[i + 1] == 'X' || art[i + 1] == 'x')) {
            // "@X1F" gives 1 and 15, joined as attribute 0x1F. A digit that is not hexadecimal
            // yields -1, and the "@" is then copied as text.
            const int bg = HexDigit(art[i + 2]);
            const int fg = HexDigit(art[i + 3]);
            if (bg >= 0 && fg >= 0) {
                out += AttrSgr(static_cast<std::uint8_t>(bg << 4 | fg));
                i += 3;
                continue;
            }
        }
        out += art[i];
    }
    return out;
}
