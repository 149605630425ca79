// Keys as values for tests that drive widgets step by step: a script is a
// list of whole keys, joined with +, written much as the reader types them.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "term/keys.h"

inline void PrintTo(const TKey& key, std::ostream* os) {
    *os << (key.Extended ? "ext " : "plain ") << static_cast<int>(key.Code);
}

// Beside TKey, so that lookup finds it for lists of keys everywhere.
inline std::vector<TKey> operator+(std::vector<TKey> a, const std::vector<TKey>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace test_support {

using TKeys = std::vector<TKey>;

// Each character an ordinary key.
inline TKeys Typed(std::string_view chars) {
    TKeys keys;
    for (const char c : chars) keys.push_back(TKey::Plain(static_cast<std::uint8_t>(c)));
    return keys;
}

inline TKeys Plain(std::uint8_t code) { return {TKey::Plain(code)}; }
inline TKeys Ext(std::uint8_t scan) { return {TKey::Ext(scan)}; }

// The mouse at the canvas cell (col, row) of a terminal the canvas fills.
inline TKeys Mouse(std::uint8_t scan, std::uint16_t col = 1, std::uint16_t row = 1) {
    return {TKey::Mouse(scan, col, row)};
}

inline TKeys Times(const TKeys& keys, int n) {
    TKeys all;
    for (int i = 0; i < n; ++i) all = all + keys;
    return all;
}

namespace key {
inline const TKeys Enter = Plain(KeyEnter);
inline const TKeys Esc = Plain(KeyEscape);
inline const TKeys Tab = Plain(KeyTab);
inline const TKeys Backspace = Plain(KeyBackspace);
inline const TKeys CtrlA = Plain(KeyCtrlA);
inline const TKeys CtrlF = Plain(KeyCtrlF);
inline const TKeys CtrlG = Plain(KeyCtrlG);
inline const TKeys CtrlP = Plain(KeyCtrlP);
inline const TKeys CtrlR = Plain(KeyCtrlR);
inline const TKeys CtrlS = Plain(KeyCtrlS);
inline const TKeys CtrlY = Plain(KeyCtrlY);
inline const TKeys Up = Ext(KeyUp);
inline const TKeys Down = Ext(KeyDown);
inline const TKeys Left = Ext(KeyLeft);
inline const TKeys Right = Ext(KeyRight);
inline const TKeys Home = Ext(KeyHome);
inline const TKeys End = Ext(KeyEnd);
inline const TKeys PgUp = Ext(KeyPgUp);
inline const TKeys PgDn = Ext(KeyPgDn);
inline const TKeys CtrlHome = {TKey::Ext(KeyCtrlHome, ModCtrl)};
inline const TKeys CtrlEnd = {TKey::Ext(KeyCtrlEnd, ModCtrl)};
inline const TKeys Del = Ext(KeyDel);
inline const TKeys F1 = Ext(KeyF1);
inline const TKeys F10 = Ext(KeyF10);
inline const TKeys WheelUp = Mouse(KeyWheelUp);
inline const TKeys WheelDown = Mouse(KeyWheelDown);
}  // namespace key

}  // namespace test_support
