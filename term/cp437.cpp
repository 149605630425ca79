#include "term/cp437.h"

#include <array>
#include <cstring>

namespace {

// Glyphs of bytes 128-255.
// clang-format off
constexpr char16_t HighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Pictures of bytes 0-31 as a cell shows them (0 is blank), and of 127.
// clang-format off
constexpr char16_t LowPictures[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on
constexpr char16_t DeletePicture = 0x2302;

struct TUtf8Form {
    std::uint8_t Len;
    std::uint8_t Bytes[Cp437Utf8Max];
};

// Every glyph lies below U+10000, so two or three bytes.
constexpr TUtf8Form Utf8Of(char32_t u) {
    if (u < 0x80) return {1, {static_cast<std::uint8_t>(u), 0, 0}};
    if (u < 0x800)
        return {2, {static_cast<std::uint8_t>(0xC0 | (u >> 6)), static_cast<std::uint8_t>(0x80 | (u & 0x3F)), 0}};
    return {3,
            {static_cast<std::uint8_t>(0xE0 | (u >> 12)), static_cast<std::uint8_t>(0x80 | ((u >> 6) & 0x3F)),
             static_cast<std::uint8_t>(0x80 | (u & 0x3F))}};
}

// Built at compile time, so encoding a byte is one lookup.
constexpr std::array<TUtf8Form, 128> HighHalfUtf8 = [] {
    std::array<TUtf8Form, 128> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) forms[i] = Utf8Of(HighHalf[i]);
    return forms;
}();

// The UTF-8 form of every cell glyph, bytes 0-255.
constexpr std::array<TUtf8Form, 256> CellUtf8 = [] {
    std::array<TUtf8Form, 256> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const char32_t u = i < 32     ? static_cast<char32_t>(LowPictures[i])
                           : i == 127 ? static_cast<char32_t>(DeletePicture)
                           : i < 128  ? static_cast<char32_t>(i)
                                      : static_cast<char32_t>(HighHalf[i - 128]);
        forms[i] = Utf8Of(u);
    }
    return forms;
}();

}  // namespace

char32_t Cp437ToUnicode(unsigned char c) {
    return c < 128 ? static_cast<char32_t>(c) : static_cast<char32_t>(HighHalf[c - 128]);
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t u) {
    if (u < 128) return static_cast<std::uint8_t>(u);
    for (std::size_t i = 0; i < 128; ++i)
        if (HighHalf[i] == u) return static_cast<std::uint8_t>(128 + i);
    return std::nullopt;
}

std::size_t Cp437ToUtf8Char(unsigned char c, std::uint8_t* out) {
    if (c < 128) {
        out[0] = c;
        return 1;
    }
    const TUtf8Form& form = HighHalfUtf8[c - 128];
    std::memcpy(out, form.Bytes, form.Len);
    return form.Len;
}

char32_t Cp437CellGlyph(unsigned char c) {
    if (c < 32) return LowPictures[c];
    if (c == 127) return DeletePicture;
    return Cp437ToUnicode(c);
}

std::size_t Cp437CellToUtf8(unsigned char c, std::uint8_t* out) {
    const TUtf8Form& form = CellUtf8[c];
    std::memcpy(out, form.Bytes, form.Len);
    return form.Len;
}
