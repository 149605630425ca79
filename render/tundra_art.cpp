/*
 * Reads a Tundra Draw file into a grid 80 columns wide. ReadTundra walks the bytes once, keeping a
 * position and two colours that last until a command changes them. A cell gets both the exact
 * colours and an attribute built from the nearest PC colours.
 */
#include "render/tundra_art.h"

#include <algorithm>

namespace {

constexpr std::string_view Magic("\x18TUNDRA24", TundraHeaderSize);

constexpr unsigned char CmdMove = 1;
constexpr unsigned char CmdFore = 2;
constexpr unsigned char CmdBack = 4;
constexpr unsigned char CmdBoth = 6;

std::uint32_t BeLong(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
}

}  // namespace

bool IsTundra(std::string_view data) { return data.substr(0, Magic.size()) == Magic; }

TArtGrid ReadTundra(std::string_view data) {
    TArtGrid grid(TundraWidth);
    grid.Ice = true;
    if (!IsTundra(data)) {
        grid.Note("no Tundra header");
        return grid;
    }
    std::uint32_t fg = VgaPalette[7];
    std::uint32_t bg = VgaPalette[0];
    long col = 0, row = 0;
    const long rowsMax = static_cast<long>(GridCellsMax / TundraWidth);
    std::size_t i = TundraHeaderSize;
    // Must come before BeLong, which does not check its range. A command that does not fit ends
    // the reading, and the cells drawn so far are kept.
    const auto need = [&](std::size_t n) {
        if (i + n <= data.size()) return true;
        grid.Note("a command cut short");
        return false;
    };
    while (i < data.size()) {
        const auto cmd = static_cast<unsigned char>(data[i++]);
        if (cmd == CmdMove) {
            if (!need(8)) break;
            // Read as signed, so 0xFFFFFFFF is -1 and is clamped to row 0.
            row = std::clamp<long>(static_cast<std::int32_t>(BeLong(data, i)), 0, rowsMax);
            col = std::clamp<long>(static_cast<std::int32_t>(BeLong(data, i + 4)), 0, TundraWidth - 1);
            i += 8;
            continue;
        }
        unsigned char ch = cmd;
        if (cmd == CmdFore || cmd == CmdBack || cmd == CmdBoth) {
            const std::size_t colours = cmd == CmdBoth ? 2 : 1;
            if (!need(1 + 4 * colours)) break;
            // The character comes before its colours: 2, 65, 0, 255, 0, 0 draws "A" in 0xFF0000.
            // It is not tested as a command, so characters 1, 2, 4 and 6 can be drawn this way.
            ch = static_cast<unsigned char>(data[i]);
            std::size_t at = i + 1;
            if (cmd != CmdBack) {
                fg = BeLong(data, at) & 0xFFFFFF;
                at += 4;
            }
            if (cmd != CmdFore) bg = BeLong(data, at) & 0xFFFFFF;
            i += 1 + 4 * colours;
        }
        const auto attr = static_cast<std::uint8_t>(NearestPcColour(fg) | NearestPcColour(bg) << 4);
        if (!grid.Put(static_cast<int>(col), static_cast<int>(row), TGridCell{ch, attr, fg, bg})) break;
        if (++col == TundraWidth) {
            col = 0;
            ++row;
        }
    }
    return grid;
}
