#include "render/avatar_art.h"

#include <cstdint>

#include "render/attr_sgr.h"

namespace {

constexpr unsigned char ClearScreen = 12;
constexpr unsigned char Repeat = 25;
constexpr unsigned char Command = 22;
constexpr std::uint8_t ClearAttr = 3;

}  // namespace

std::string AvatarToAnsi(std::string_view art) {
    std::string out;
    out.reserve(art.size());
    std::uint8_t attr = 7;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(art[k]); };
    for (std::size_t i = 0; i < art.size(); ++i) {
        const unsigned char b = byte(i);
        if (b == ClearScreen) {
            attr = ClearAttr;
            out += AttrSgr(attr) + "\x1b[2J";
        } else if (b == Repeat) {
            if (i + 2 >= art.size()) break;
            out.append(byte(i + 2), art[i + 1]);
            i += 2;
        } else if (b == Command) {
            if (i + 1 >= art.size()) break;
            const unsigned char cmd = byte(++i);
            if (cmd == 1 && i + 1 < art.size()) {
                attr = static_cast<std::uint8_t>(byte(++i) & 0x7F);
                out += AttrSgr(attr);
            } else if (cmd == 2) {
                attr = static_cast<std::uint8_t>(attr | 0x80);
                out += AttrSgr(attr);
            } else if (cmd >= 3 && cmd <= 6) {
                out += std::string("\x1b[") + "ABDC"[cmd - 3];
            } else if (cmd == 7) {
                out += "\x1b[K";
            } else if (cmd == 8 && i + 2 < art.size()) {
                out += "\x1b[" + std::to_string(byte(i + 1)) + ";" + std::to_string(byte(i + 2)) + "H";
                i += 2;
            }
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}
