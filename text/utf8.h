// The one UTF-8 decoder: one character from the start of a byte string.
#pragma once

#include <cstddef>
#include <string_view>

enum class TUtf8Status : unsigned char { Whole, Short, Bad };

struct TUtf8Char {
    TUtf8Status Status = TUtf8Status::Bad;
    char32_t Code = 0;
    // Whole: the character's bytes. Bad: the bytes to pass over (a byte
    // that cannot continue the character is left for what follows).
    // Short: the bytes there are, all of them a start.
    std::size_t Length = 0;
};

// Well-formed UTF-8 only: no overlong form, no surrogate, nothing past
// U+10FFFF. An empty string is Short.
TUtf8Char DecodeUtf8Char(std::string_view bytes);
