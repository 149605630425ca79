/*
 * Matches 24-bit colours to a terminal's smaller sets by weighted squared distance. The 16-colour
 * search compares palette entries one by one. The 256-colour one computes a cube and a grey
 * candidate, then turns both back into RGB through Colour256 to compare them.
 */
#include "term/term_colour.h"

#include <cstdlib>

const std::uint32_t VgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 255); }

// Squared distance with the eye's weights for red, green and blue.
long Distance(std::uint32_t a, std::uint32_t b) {
    const long dr = Channel(a, 16) - Channel(b, 16);
    const long dg = Channel(a, 8) - Channel(b, 8);
    const long db = Channel(a, 0) - Channel(b, 0);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Works on one channel; a tie keeps the lower level: 115 lies 20 from both 95 and 135 and gives 1.
int NearestLevel(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(CubeLevels[i] - v) < std::abs(CubeLevels[best] - v)) best = i;
    return best;
}

}  // namespace

// A count above 16 is capped at the palette's end; 1 or less gives 0.
std::uint8_t NearestPcColour(std::uint32_t rgb, int count) {
    int best = 0;
    for (int i = 1; i < count && i < 16; ++i)
        if (Distance(rgb, VgaPalette[i]) < Distance(rgb, VgaPalette[best])) best = i;
    return static_cast<std::uint8_t>(best);
}

std::uint32_t Colour256(std::uint8_t index) {
    if (index < 16) return VgaPalette[index];
    if (index >= 232) {
        const unsigned v = 8u + 10u * (index - 232u);
        return Rgb(v, v, v);
    }
    // Base-6 digits, red first: index 196 leaves 180, digits 5, 0, 0, so 0xFF0000.
    const int i = index - 16;
    return Rgb(CubeLevels[i / 36], CubeLevels[i / 6 % 6], CubeLevels[i % 6]);
}

std::uint8_t Nearest256(std::uint32_t rgb) {
    const int cube = 16 + 36 * NearestLevel(Channel(rgb, 16)) + 6 * NearestLevel(Channel(rgb, 8)) +
                     NearestLevel(Channel(rgb, 0));
    const int mean = (Channel(rgb, 16) + Channel(rgb, 8) + Channel(rgb, 0)) / 3;
    // Adding 5 rounds to the nearest step: mean 12 gives 232, 13 gives 233. Without the upper
    // clamp, means from 243 would reach 256 and wrap to 0 in the byte.
    const int grey = 232 + (mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10);
    const auto c = static_cast<std::uint8_t>(cube);
    const auto g = static_cast<std::uint8_t>(grey);
    return Distance(rgb, Colour256(g)) < Distance(rgb, Colour256(c)) ? g : c;
}
