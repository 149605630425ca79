// Stateless string and path helpers. Everything works on TText, so the
// 255-character capacity rule is applied by TText itself.
#include "text/text_helpers.h"

#include <sys/stat.h>

#include <cstring>

namespace {

// Value of c as a digit of base, or -1 when it is none.
int DigitValue(unsigned char c, unsigned base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return (v >= 0 && static_cast<unsigned>(v) < base) ? v : -1;
}

// Reads a base prefix at position i (0-based) and returns the base, moving i past it.
unsigned ReadBasePrefix(const TText& s, std::size_t& i) {
    if (i >= s.Length()) return 10;
    const unsigned char c = s[i];
    if (c == '$' || c == 'x' || c == 'X') {
        ++i;
        return 16;
    }
    if (c == '%') {
        ++i;
        return 2;
    }
    if (c == '&') {
        ++i;
        return 8;
    }
    if (c == '0' && i + 1 < s.Length() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        return 16;
    }
    return 10;
}

}  // namespace

unsigned char UpperChar(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

TText UpperStr(const TText& s) {
    TText r = s;
    for (std::size_t i = 0; i < r.Length(); ++i) r[i] = UpperChar(r[i]);
    return r;
}

TText LowerStr(const TText& s) {
    TText r = s;
    for (std::size_t i = 0; i < r.Length(); ++i) r[i] = LowerChar(r[i]);
    return r;
}

unsigned char LowerChar(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

TText RepeatChar(unsigned char fill, std::uint8_t count) {
    TText r;
    for (unsigned i = 0; i < count; ++i) r.Append(fill);
    return r;
}

TText PadRight(const TText& s, std::uint8_t width, unsigned char fill) {
    TText r = s;
    r.Truncate(width);
    while (r.Length() < width) r.Append(fill);
    return r;
}

TText PadLeft(const TText& s, std::uint8_t width, unsigned char fill) {
    if (s.Length() >= width) return s.Sub(1, width);
    return RepeatChar(fill, static_cast<std::uint8_t>(width - s.Length())) + s;
}

TText PadCenter(const TText& s, std::uint8_t width, unsigned char fill) {
    if (s.Length() >= width) return s.Sub(1, width);
    const unsigned d = width - s.Length();
    return RepeatChar(fill, static_cast<std::uint8_t>(d / 2)) + s +
           RepeatChar(fill, static_cast<std::uint8_t>(d - d / 2));
}

std::int32_t PosNoCase(const TText& sought, const TText& s) {
    const std::size_t n = sought.Length();
    if (n == 0 || n > s.Length()) return 0;
    for (std::size_t start = 0; start + n <= s.Length(); ++start) {
        std::size_t k = 0;
        while (k < n && UpperChar(s[start + k]) == UpperChar(sought[k])) ++k;
        if (k == n) return static_cast<std::int32_t>(start + 1);
    }
    return 0;
}

TText ReplaceNoCase(const TText& s, const TText& sought, const TText& replacement) {
    // A replacement that holds the sought text would be found again forever.
    if (PosNoCase(sought, replacement) != 0) return s;
    TText r = s;
    for (std::int32_t p = PosNoCase(sought, r); p != 0; p = PosNoCase(sought, r)) {
        r.Delete(static_cast<std::size_t>(p), sought.Length());
        r.Insert(replacement, static_cast<std::size_t>(p));
    }
    return r;
}

TText AddSlash(const TText& path) {
    TText r = path;
    if (r.Empty() || r.At(r.Length()) != '/') r.Append('/');
    return r;
}

std::int16_t PipeColourNumber(const TText& code) {
    const auto n = static_cast<std::uint8_t>(TextToInt(code));
    return code == TText("00") || n != 0 ? n : -1;
}

std::uint8_t VisibleLength(const TText& s) {
    std::size_t visible = 0;
    for (std::size_t i = 0; i < s.Length(); ++i) {
        // A "|" that starts no code is shown, and the two characters after
        // it are read again as text. One among the last two characters is
        // shown too: the padding that follows a measured text would end
        // its code.
        if (s[i] == '|' && i + 2 < s.Length() && PipeColourNumber(TText(s.View().substr(i + 1, 2))) >= 0)
            i += 2;
        else
            ++visible;
    }
    return static_cast<std::uint8_t>(visible);
}

std::uint8_t PipeWidth(const TText& s, std::uint8_t width) {
    return static_cast<std::uint8_t>(width + s.Length() - VisibleLength(s));
}

std::int32_t TextToInt(const TText& s) {
    std::size_t i = 0;
    while (i < s.Length() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.Length() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const unsigned base = ReadBasePrefix(s, i);
    if (i >= s.Length()) return 0;

    // Decimal is limited to the signed range; other bases take any 32-bit pattern.
    const std::uint64_t limit = base != 10 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t value = 0;
    for (; i < s.Length(); ++i) {
        const int d = DigitValue(s[i], base);
        if (d < 0) return 0;
        value = value * base + static_cast<unsigned>(d);
        if (value > limit) return 0;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

TText IntToText(std::int32_t v) {
    char digits[12];
    std::size_t n = 0;
    // Work on the magnitude as unsigned so the most negative value has one.
    std::uint32_t m = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    TText r;
    if (v < 0) r.Append('-');
    while (n > 0) r.Append(static_cast<unsigned char>(digits[--n]));
    return r;
}

TText IntToTwo(std::int32_t v) {
    const TText t = IntToText(v);
    if (t.Length() == 1) return TText("0") + t;
    return t.Sub(1, 2);
}

bool FileExists(const TText& path) {
    // No file-system name holds a NUL byte; passing one on would look up a
    // shorter, different path.
    if (std::memchr(path.Chars, 0, path.Length()) != nullptr) return false;
    const std::string name = path.Str();
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
