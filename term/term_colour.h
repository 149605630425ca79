// Colours given as red, green and blue (a file's palette, 24-bit art) and
// the nearest of those a terminal offers: the 16 PC colours, the 240 fixed
// colours of a 256-colour terminal, or the colour itself.
#pragma once

#include <cstdint>

// 0xRRGGBB; NoRgb where a cell has only its attribute's colours.
inline constexpr std::uint32_t NoRgb = 0xFFFFFFFF;

inline constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}

// A palette entry of 6 bits a channel (0-63), as VGA files store them.
inline constexpr std::uint32_t Rgb6(unsigned r, unsigned g, unsigned b) {
    return Rgb((r & 63) * 255 / 63, (g & 63) * 255 / 63, (b & 63) * 255 / 63);
}

// The VGA text colours by PC colour number.
extern const std::uint32_t VgaPalette[16];

// The nearest PC colour among the first count (8 or 16).
std::uint8_t NearestPcColour(std::uint32_t rgb, int count = 16);
// The nearest colour of a 256-colour terminal's cube and grey ramp (16-255);
// colours 0-15 are left out, as terminals set them as they like.
std::uint8_t Nearest256(std::uint32_t rgb);
// The colour a 256-colour terminal shows for index 16-255.
std::uint32_t Colour256(std::uint8_t index);
