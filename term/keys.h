// Keys in the PC style: an ordinary key is its character; a cursor, editing
// or function key is a PC scan code (sent to the byte-code readers as 0 and
// then the scan code). A key value holds one whole key and the modifiers
// the terminal reported with it.
#pragma once

#include <cstdint>

// Codes of the ordinary keys the program acts on besides printable ones.
enum : std::uint8_t {
    KeyCtrlSpace = 0,
    KeyCtrlA = 1,
    KeyCtrlF = 6,
    KeyCtrlG = 7,
    KeyBackspace = 8,  // also what the byte 127 is delivered as
    KeyTab = 9,
    KeyCtrlL = 12,
    KeyEnter = 13,  // also what LF (a keypad Enter) is delivered as
    KeyCtrlP = 16,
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
    KeyCtrlEnd = 117, KeyCtrlHome = 119,
    KeyF11 = 133, KeyF12 = 134,
    // The mouse: the wheel turned up or down, the first button pressed
    // (at the cell in the key's X and Y).
    KeyWheelUp = 240, KeyWheelDown = 241, KeyMousePress = 242,
    // clang-format on
};

// Modifier bits of a key value.
enum : std::uint8_t {
    ModShift = 1,
    ModAlt = 2,
    ModCtrl = 4,
};

struct TKey {
    bool Extended = false;  // Code is then the scan code
    std::uint8_t Code = 0;
    std::uint8_t Mods = 0;
    // The terminal's cell (1-based column and row) of a mouse key; 0 for
    // every other key.
    std::uint16_t X = 0;
    std::uint16_t Y = 0;

    static constexpr TKey Plain(std::uint8_t code, std::uint8_t mods = 0) { return {false, code, mods}; }
    static constexpr TKey Ext(std::uint8_t scan, std::uint8_t mods = 0) { return {true, scan, mods}; }
    static constexpr TKey Mouse(std::uint8_t scan, std::uint16_t x, std::uint16_t y, std::uint8_t mods = 0) {
        return {true, scan, mods, x, y};
    }
    constexpr bool IsMouse() const { return Extended && Code >= KeyWheelUp && Code <= KeyMousePress; }

    // The same key, modifiers aside.
    constexpr bool Is(const TKey& other) const { return Extended == other.Extended && Code == other.Code; }
    constexpr bool IsPlain(std::uint8_t code) const { return !Extended && Code == code; }

    friend constexpr bool operator==(const TKey&, const TKey&) = default;
};
