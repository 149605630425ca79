// Keys in the PC style: an ordinary key is one code (its character); a
// cursor, editing or function key is the code 0 followed, on the next read,
// by its PC scan code. TKey holds one whole key, both codes of an extended
// one in a single value, and ReadKey reads it.
#pragma once

#include <cstdint>

class TInput;

// Codes of the ordinary keys the program acts on besides printable ones.
enum : std::uint8_t {
    KeyCtrlA = 1,
    KeyCtrlF = 6,
    KeyCtrlG = 7,
    KeyBackspace = 8,  // also what the byte 127 is delivered as
    KeyTab = 9,
    KeyEnter = 13,
    KeyCtrlR = 18,
    KeyCtrlS = 19,
    KeyCtrlY = 25,
    KeyEscape = 27,
};

// Second codes of the extended keys (PC scan codes).
enum : std::uint8_t {
    // clang-format off
    KeyF1 = 59, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10,
    KeyHome = 71, KeyUp = 72, KeyPgUp = 73, KeyLeft = 75, KeyRight = 77,
    KeyEnd = 79, KeyDown = 80, KeyPgDn = 81, KeyIns = 82, KeyDel = 83,
    KeyShiftF3 = 86, KeyShiftF4, KeyShiftF5, KeyShiftF6,
    KeyShiftF7, KeyShiftF8, KeyShiftF9, KeyShiftF10,
    KeyF11 = 133, KeyF12 = 134,
    // clang-format on
};

struct TKey {
    bool Extended = false;  // Code is then the scan code
    std::uint8_t Code = 0;

    static constexpr TKey Plain(std::uint8_t code) { return {false, code}; }
    static constexpr TKey Ext(std::uint8_t scan) { return {true, scan}; }

    friend constexpr bool operator==(const TKey&, const TKey&) = default;
};

// The next whole key: a 0 and the scan code queued behind it become one
// value. (A byte 0 typed as such, Ctrl+Space, is followed by nothing and
// takes the next key's first code.)
TKey ReadKey(TInput& input);
