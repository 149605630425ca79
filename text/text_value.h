// The system's text value: 0 to 255 single-byte characters (code page 437)
// held in a fixed 256-byte buffer. Every operation that would make a text
// longer than 255 characters drops the excess from the end; nothing here
// allocates or fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TText {
public:
    static constexpr std::size_t Capacity = 255;

    std::uint8_t Len = 0;
    unsigned char Chars[Capacity] = {};

    TText() = default;
    TText(const char* s) { Assign(std::string_view(s)); }         // NOLINT: implicit by design
    TText(std::string_view s) { Assign(s); }                      // NOLINT
    TText(const std::string& s) { Assign(std::string_view(s)); }  // NOLINT

    // One-character text.
    static TText Of(unsigned char c) {
        TText t;
        t.Chars[0] = c;
        t.Len = 1;
        return t;
    }

    std::size_t Length() const { return Len; }
    bool Empty() const { return Len == 0; }

    // 1-based access, as positions are counted throughout the system.
    unsigned char At(std::size_t pos) const { return Chars[pos - 1]; }
    unsigned char& At(std::size_t pos) { return Chars[pos - 1]; }
    // 0-based access for loops.
    unsigned char operator[](std::size_t i) const { return Chars[i]; }
    unsigned char& operator[](std::size_t i) { return Chars[i]; }

    const unsigned char* begin() const { return Chars; }
    const unsigned char* end() const { return Chars + Len; }

    std::string_view View() const { return {reinterpret_cast<const char*>(Chars), Len}; }
    std::string Str() const { return std::string(View()); }

    void Assign(std::string_view s) {
        Len = static_cast<std::uint8_t>(s.size() > Capacity ? Capacity : s.size());
        for (std::size_t i = 0; i < Len; ++i) Chars[i] = static_cast<unsigned char>(s[i]);
    }
    void Clear() { Len = 0; }

    TText& Append(unsigned char c) {
        if (Len < Capacity) Chars[Len++] = c;
        return *this;
    }
    TText& Append(std::string_view s) {
        for (char c : s) {
            if (Len == Capacity) break;
            Chars[Len++] = static_cast<unsigned char>(c);
        }
        return *this;
    }
    TText& Append(const TText& t) { return Append(t.View()); }
    TText& operator+=(const TText& t) { return Append(t); }
    TText& operator+=(unsigned char c) { return Append(c); }

    // Cuts the text to at most n characters.
    void Truncate(std::size_t n) {
        if (n < Len) Len = static_cast<std::uint8_t>(n);
    }

    // Characters pos..pos+count-1 (1-based); out-of-range parts are simply absent.
    TText Sub(std::size_t pos, std::size_t count) const {
        TText r;
        if (pos < 1 || pos > Len) return r;
        std::size_t n = Len - (pos - 1);
        if (count < n) n = count;
        r.Assign(View().substr(pos - 1, n));
        return r;
    }
    // Removes count characters at pos (1-based).
    void Delete(std::size_t pos, std::size_t count) {
        if (pos < 1 || pos > Len) return;
        std::size_t avail = Len - (pos - 1);
        if (count > avail) count = avail;
        for (std::size_t i = pos - 1; i + count < Len; ++i) Chars[i] = Chars[i + count];
        Len = static_cast<std::uint8_t>(Len - count);
    }
    // Inserts s before position pos (1-based; Len + 1 appends); the end beyond 255 is lost.
    void Insert(const TText& s, std::size_t pos) {
        if (pos < 1) pos = 1;
        if (pos > static_cast<std::size_t>(Len) + 1) pos = Len + 1;
        TText tail = Sub(pos, Capacity);
        Truncate(pos - 1);
        Append(s);
        Append(tail);
    }

    friend bool operator==(const TText& a, const TText& b) { return a.View() == b.View(); }
    friend bool operator!=(const TText& a, const TText& b) { return !(a == b); }
    friend TText operator+(TText a, const TText& b) {
        a.Append(b);
        return a;
    }
};
