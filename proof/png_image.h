// Pictures of the 16 text colours, one palette index a pixel, and their PNG
// form (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPicture {
public:
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // row by row from the top, each 0-15

    TPicture(int width, int height) : Width(width), Height(height), Pixels(static_cast<std::size_t>(width * height)) {}
    std::uint8_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

// The picture as a PNG with the palette given (0xRRGGBB a colour); empty
// when libpng fails.
std::string PngBytes(const TPicture& picture, const std::uint32_t (&palette)[16]);
