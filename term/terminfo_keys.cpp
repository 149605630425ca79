// The key strings of a terminfo entry, read through libtinfo. Kept apart
// from the decoder: term.h defines a macro for every capability name.
#include <curses.h>
#include <term.h>

#include <string>

#include "term/key_decoder.h"

namespace {

struct TKeyCap {
    const char* Name;
    TKey Key;
};

// clang-format off
constexpr TKeyCap KeyCaps[] = {
    {"kcuu1", TKey::Ext(KeyUp)},   {"kcud1", TKey::Ext(KeyDown)}, {"kcub1", TKey::Ext(KeyLeft)},
    {"kcuf1", TKey::Ext(KeyRight)}, {"khome", TKey::Ext(KeyHome)}, {"kend", TKey::Ext(KeyEnd)},
    {"kpp", TKey::Ext(KeyPgUp)},   {"knp", TKey::Ext(KeyPgDn)},   {"kich1", TKey::Ext(KeyIns)},
    {"kdch1", TKey::Ext(KeyDel)},
    {"kf1", TKey::Ext(KeyF1)},     {"kf2", TKey::Ext(KeyF2)},     {"kf3", TKey::Ext(KeyF3)},
    {"kf4", TKey::Ext(KeyF4)},     {"kf5", TKey::Ext(KeyF5)},     {"kf6", TKey::Ext(KeyF6)},
    {"kf7", TKey::Ext(KeyF7)},     {"kf8", TKey::Ext(KeyF8)},     {"kf9", TKey::Ext(KeyF9)},
    {"kf10", TKey::Ext(KeyF10)},   {"kf11", TKey::Ext(KeyF11)},   {"kf12", TKey::Ext(KeyF12)},
    // the keypad: Enter, the centre and the four corners
    {"kent", TKey::Plain(KeyEnter)}, {"kb2", TKey::Plain('5')},
    {"ka1", TKey::Ext(KeyHome)},   {"ka3", TKey::Ext(KeyPgUp)},   {"kc1", TKey::Ext(KeyEnd)},
    {"kc3", TKey::Ext(KeyPgDn)},
    // Ctrl+Home and Ctrl+End, where the entry names them (an extended capability)
    {"kHOM5", TKey::Ext(KeyCtrlHome, ModCtrl)}, {"kEND5", TKey::Ext(KeyCtrlEnd, ModCtrl)},
};
// clang-format on

// 'ESC [ digits ; digits R' is also what a cursor position report looks
// like; such a string is left to the built-in forms, which take it for no key.
bool LooksLikeReport(const std::string& s) {
    if (s.size() < 4 || s[1] != '[' || s.back() != 'R') return false;
    return s.find_first_not_of("0123456789;", 2) == s.size() - 1;
}

}  // namespace

TKeyTable TerminfoKeyTable(const char* term) {
    TKeyTable table;
    if (term == nullptr || *term == '\0') return table;
    TERMINAL* const before = cur_term;
    int error = 0;
    if (setupterm(term, -1, &error) != OK) {
        set_curterm(before);
        return table;
    }
    for (const TKeyCap& cap : KeyCaps) {
        const char* value = tigetstr(cap.Name);
        if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
        const std::string bytes(value);
        if (bytes.size() < 2 || bytes[0] != '\x1b' || LooksLikeReport(bytes)) continue;
        table.Sequences.push_back({bytes, cap.Key});
    }
    TERMINAL* const mine = set_curterm(before);
    del_curterm(mine);
    return table;
}
