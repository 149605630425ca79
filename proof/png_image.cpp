/*
 * Encodes a picture of palette indices as an in-memory PNG with a 16-colour map, using libpng's
 * simplified API; an empty string means failure.
 */
#include "proof/png_image.h"

#include <png.h>

std::string PngBytes(const TPicture& picture, const std::uint32_t (&palette)[16]) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width);
    image.height = static_cast<png_uint_32>(picture.Height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    std::uint8_t colours[16 * 3];
    for (int i = 0; i < 16; ++i) {
        // Red sits in bits 16-23 of a palette entry, green in 8-15 and blue in 0-7: 0xAA5500
        // becomes AA, 55, 00, the byte order the RGB map expects.
        colours[3 * i] = static_cast<std::uint8_t>(palette[i] >> 16);
        colours[3 * i + 1] = static_cast<std::uint8_t>(palette[i] >> 8);
        colours[3 * i + 2] = static_cast<std::uint8_t>(palette[i]);
    }
    // Asked once for the size, then written.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.Pixels.data(), 0, colours)) return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.Pixels.data(), 0, colours)) return {};
    // The second call sets size to the bytes written, so the string is cut to that.
    bytes.resize(size);
    return bytes;
}
