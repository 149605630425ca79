/*
 * Decodes one character from the front of the bytes: the lead byte fixes the length, continuation
 * bytes add six bits each, and range checks come last.
 */
#include "text/utf8.h"

TUtf8Char DecodeUtf8Char(std::string_view bytes) {
    if (bytes.empty()) return {TUtf8Status::Short, 0, 0};
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {TUtf8Status::Whole, lead, 1};
    std::size_t more = 0;
    char32_t least = 0;  // smallest code point of this length; below is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        least = 0x10000;
    } else {
        return {TUtf8Status::Bad, 0, 1};  // a stray continuation byte or a byte UTF-8 never uses
    }
    // Keeps the lead's payload bits: masks 0x1F, 0x0F and 0x07 for 1, 2 and 3 more bytes.
    char32_t u = lead & (0x3F >> more);
    for (std::size_t k = 1; k <= more; ++k) {
        if (k >= bytes.size()) return {TUtf8Status::Short, 0, k};
        const auto b = static_cast<unsigned char>(bytes[k]);
        // The count k leaves out the offending byte, which may start the next character: E2 41
        // gives Bad, 1.
        if ((b & 0xC0) != 0x80) return {TUtf8Status::Bad, 0, k};
        u = (u << 6) | (b & 0x3F);
    }
    // E0 80 80 yields 0, below 0x800, so it is Bad over 3 bytes.
    if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return {TUtf8Status::Bad, 0, more + 1};
    return {TUtf8Status::Whole, u, more + 1};
}
