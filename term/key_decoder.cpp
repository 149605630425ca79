#include "term/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "text/utf8.h"

namespace {

constexpr unsigned char Esc = KeyEscape;

// A sequence longer than this is no key; it is dropped whole.
constexpr std::size_t MaxSequence = 16;

struct TAltRow {
    const char* Keys;
    std::uint8_t First;
};

// clang-format off
constexpr TAltRow AltRows[] = {
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44},
    {"123456789", 120}, {"0", 129},        {"-", 130},     {"=", 131},
};
// clang-format on

// A final byte (or key number) and the key it gives.
struct TFinalKey {
    unsigned char Final;
    TKey Key;
};

struct TNumberKey {
    int Number;
    std::uint8_t Scan;
};

// clang-format off
// 'ESC [' and a final byte, with no parameters or with the key number 1 and
// modifiers ('ESC [ 1 ; 5 A' is Ctrl+Up). R stays out: a cursor position
// report ends in R too. A bare 'ESC [ P' is Delete (st); with parameters it
// is F1.
constexpr TFinalKey CsiFinalKeys[] = {
    {'A', TKey::Ext(KeyUp)},   {'B', TKey::Ext(KeyDown)},  {'C', TKey::Ext(KeyRight)}, {'D', TKey::Ext(KeyLeft)},
    {'H', TKey::Ext(KeyHome)}, {'F', TKey::Ext(KeyEnd)},   {'K', TKey::Ext(KeyEnd)},   {'V', TKey::Ext(KeyPgUp)},
    {'U', TKey::Ext(KeyPgDn)}, {'G', TKey::Plain('5')},    {'E', TKey::Plain('5')},    // keypad centre
    {'P', TKey::Ext(KeyF1)},   {'Q', TKey::Ext(KeyF2)},    {'S', TKey::Ext(KeyF4)},
    // rxvt's Shift+arrows
    {'a', TKey::Ext(KeyUp, ModShift)},    {'b', TKey::Ext(KeyDown, ModShift)},
    {'c', TKey::Ext(KeyRight, ModShift)}, {'d', TKey::Ext(KeyLeft, ModShift)},
};

// 'ESC [ n ~', also with modifiers ('ESC [ 5 ; 5 ~') and with rxvt's
// modified endings "$", "^" and "@".
constexpr TNumberKey TildeKeys[] = {
    {1, KeyHome},      {2, KeyIns},       {3, KeyDel},       {4, KeyEnd},
    {5, KeyPgUp},      {6, KeyPgDn},      {7, KeyHome},      {8, KeyEnd},
    {11, KeyF1},       {12, KeyF2},       {13, KeyF3},       {14, KeyF4},
    {15, KeyF5},       {17, KeyF6},       {18, KeyF7},       {19, KeyF8},
    {20, KeyF9},       {21, KeyF10},      {23, KeyF11},      {24, KeyF12},
    {25, KeyShiftF3},  {26, KeyShiftF4},  {28, KeyShiftF5},  {29, KeyShiftF6},
    {31, KeyShiftF7},  {32, KeyShiftF8},  {33, KeyShiftF9},  {34, KeyShiftF10},
};

// 'ESC [ [' and a letter: the Linux console's F1 to F5.
constexpr TFinalKey CsiBracketKeys[] = {
    {'A', TKey::Ext(KeyF1)}, {'B', TKey::Ext(KeyF2)}, {'C', TKey::Ext(KeyF3)},
    {'D', TKey::Ext(KeyF4)}, {'E', TKey::Ext(KeyF5)},
};

// 'ESC O' and a final byte: cursor and function keys, rxvt's Ctrl+arrows,
// and the keypad in application mode (Enter, the operators, the digits).
constexpr TFinalKey Ss3Keys[] = {
    {'A', TKey::Ext(KeyUp)},   {'B', TKey::Ext(KeyDown)}, {'C', TKey::Ext(KeyRight)}, {'D', TKey::Ext(KeyLeft)},
    {'F', TKey::Ext(KeyEnd)},  {'H', TKey::Ext(KeyHome)},
    {'P', TKey::Ext(KeyF1)},   {'Q', TKey::Ext(KeyF2)},   {'R', TKey::Ext(KeyF3)},    {'S', TKey::Ext(KeyF4)},
    {'a', TKey::Ext(KeyUp, ModCtrl)},    {'b', TKey::Ext(KeyDown, ModCtrl)},
    {'c', TKey::Ext(KeyRight, ModCtrl)}, {'d', TKey::Ext(KeyLeft, ModCtrl)},
    {'M', TKey::Plain(KeyEnter)}, {'E', TKey::Plain('5')}, {'X', TKey::Plain('=')},
    {'j', TKey::Plain('*')}, {'k', TKey::Plain('+')}, {'l', TKey::Plain(',')}, {'m', TKey::Plain('-')},
    {'n', TKey::Plain('.')}, {'o', TKey::Plain('/')},
    {'p', TKey::Plain('0')}, {'q', TKey::Plain('1')}, {'r', TKey::Plain('2')}, {'s', TKey::Plain('3')},
    {'t', TKey::Plain('4')}, {'u', TKey::Plain('5')}, {'v', TKey::Plain('6')}, {'w', TKey::Plain('7')},
    {'x', TKey::Plain('8')}, {'y', TKey::Plain('9')},
};
// clang-format on

template <std::size_t N>
const TFinalKey* FindFinal(const TFinalKey (&table)[N], unsigned char b) {
    for (const TFinalKey& row : table)
        if (row.Final == b) return &row;
    return nullptr;
}

TDecoded Whole(TKey key, std::size_t used) { return {TDecodeStatus::Key, key, used}; }
TDecoded Nothing(std::size_t used) { return {TDecodeStatus::NoKey, TKey{}, used}; }
TDecoded More() { return {TDecodeStatus::NeedMore, TKey{}, 0}; }

// Ctrl+Home and Ctrl+End have PC codes of their own; the other keys keep
// theirs whatever the modifiers.
TKey WithMods(TKey key, std::uint8_t mods) {
    key.Mods = static_cast<std::uint8_t>(key.Mods | mods);
    if (key.Extended && (key.Mods & ModCtrl) != 0) {
        if (key.Code == KeyHome) key.Code = KeyCtrlHome;
        if (key.Code == KeyEnd) key.Code = KeyCtrlEnd;
    }
    return key;
}

TDecoded Found(const TFinalKey* row, std::uint8_t mods, std::size_t used) {
    return row != nullptr ? Whole(WithMods(row->Key, mods), used) : Nothing(used);
}

// The xterm modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt).
std::uint8_t ModsOf(int param) {
    if (param < 2) return 0;
    const int bits = param - 1;
    std::uint8_t mods = 0;
    if (bits & 1) mods |= ModShift;
    if (bits & (2 | 8)) mods |= ModAlt;
    if (bits & 4) mods |= ModCtrl;
    return mods;
}

unsigned char At(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool IsParam(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The parameters of a sequence: up to two numbers, and whether any byte
// was there at all.
struct TParams {
    int Count = 0;
    int Numbers[2] = {0, 0};
    bool Private = false;  // '<' '=' '>' '?' first: a report, never a key
    bool Any = false;
};

// Reads parameter bytes from i on; i ends at the first other byte.
TParams ReadParams(std::string_view bytes, std::size_t& i) {
    TParams p;
    if (i < bytes.size() && At(bytes, i) >= '<' && At(bytes, i) <= '?') p.Private = true;
    bool inNumber = false;
    for (; i < bytes.size() && IsParam(At(bytes, i)); ++i) {
        p.Any = true;
        const unsigned char b = At(bytes, i);
        if (b >= '0' && b <= '9') {
            if (!inNumber) {
                inNumber = true;
                ++p.Count;
            }
            if (p.Count <= 2) {
                int& n = p.Numbers[p.Count - 1];
                n = std::min(n * 10 + (b - '0'), 1000);
            }
        } else if (b == ';' || b == ':') {
            if (!inNumber) ++p.Count;  // an empty parameter
            inNumber = false;
        }
    }
    return p;
}

// How a sequence after ESC matched.
enum class TMatch : std::uint8_t { Key, NoKey, Partial, NotSequence };

struct TSequence {
    TMatch Match;
    TDecoded Decoded;  // for Key and NoKey
};

TSequence Decided(TDecoded d) { return {d.Status == TDecodeStatus::Key ? TMatch::Key : TMatch::NoKey, d}; }
TSequence Partial() { return {TMatch::Partial, More()}; }

// The key of a whole CSI sequence whose final byte stands at index last.
TDecoded CsiKey(const TParams& p, unsigned char final, std::size_t used) {
    if (p.Private) return Nothing(used);
    const int number = p.Numbers[0];
    const std::uint8_t mods = ModsOf(p.Count >= 2 ? p.Numbers[1] : 1);
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        std::uint8_t ending = 0;
        if (final == '$') ending = ModShift;
        if (final == '^') ending = ModCtrl;
        if (final == '@') ending = ModCtrl | ModShift;
        for (const TNumberKey& row : TildeKeys)
            if (row.Number == number) return Whole(WithMods(TKey::Ext(row.Scan), static_cast<std::uint8_t>(mods | ending)), used);
        return Nothing(used);
    }
    if (final == 'h' && number == 4 && p.Count == 1) return Whole(TKey::Ext(KeyIns), used);  // st's Insert
    if (final == 'P' && !p.Any) return Whole(TKey::Ext(KeyDel), used);                       // st's Delete
    if (number > 1) return Nothing(used);
    return Found(FindFinal(CsiFinalKeys, final), mods, used);
}

// A mouse report's button byte (without X10's offset of 32): the first
// button pressed and the wheel are keys, with the terminal's cell; a
// release, a drag and the other buttons are none.
constexpr int MouseModBits = 4 | 8 | 16;  // Shift, Meta, Ctrl
constexpr int MouseWheelBit = 64;

TDecoded MouseKey(int button, bool release, int x, int y, std::size_t used) {
    const int plain = button & ~MouseModBits;
    const auto cell = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
    std::uint8_t scan = 0;
    if (plain == MouseWheelBit) scan = KeyWheelUp;
    if (plain == MouseWheelBit + 1) scan = KeyWheelDown;
    if (plain == 0 && !release) scan = KeyMousePress;
    if (scan == 0 || x < 1 || y < 1) return Nothing(used);
    return Whole(TKey::Mouse(scan, cell(x), cell(y)), used);
}

// 'ESC [ <' button ';' column ';' row, then 'M' (pressed) or 'm' (released).
TSequence MatchSgrMouse(std::string_view bytes) {
    constexpr std::size_t MaxReport = 32;
    int numbers[3] = {0, 0, 0};
    int count = 0;
    for (std::size_t i = 3; i < bytes.size(); ++i) {
        const unsigned char b = At(bytes, i);
        if (b >= '0' && b <= '9') {
            if (count < 3) numbers[count] = std::min(numbers[count] * 10 + (b - '0'), 100000);
        } else if (b == ';') {
            ++count;
        } else if ((b == 'M' || b == 'm') && count == 2) {
            return Decided(MouseKey(numbers[0], b == 'm', numbers[1], numbers[2], i + 1));
        } else {
            return Decided(Nothing(i + 1));
        }
        if (i + 1 >= MaxReport) return Decided(Nothing(i + 1));
    }
    return Partial();
}

// 'ESC [ M' and three bytes: the button, the column and the row, each plus
// 32; a button of 3 is a release.
TSequence MatchX10Mouse(std::string_view bytes) {
    if (bytes.size() < 6) return Partial();
    const int button = At(bytes, 3) - 32;
    return Decided(MouseKey(button, (button & 3) == 3 && (button & MouseWheelBit) == 0, At(bytes, 4) - 32,
                            At(bytes, 5) - 32, 6));
}

// 'ESC [' ...: bytes holds at least those two.
TSequence MatchCsi(std::string_view bytes) {
    std::size_t i = 2;
    if (i == bytes.size()) return Partial();
    if (At(bytes, i) == '<') return MatchSgrMouse(bytes);
    if (At(bytes, i) == 'M') return MatchX10Mouse(bytes);
    if (At(bytes, i) == '[') {
        if (bytes.size() < 4) return Partial();
        return Decided(Found(FindFinal(CsiBracketKeys, At(bytes, 3)), 0, 4));
    }
    const TParams p = ReadParams(bytes, i);
    while (i < bytes.size() && At(bytes, i) >= 0x20 && At(bytes, i) <= 0x2F && !(At(bytes, i) == '$' && !p.Private))
        ++i;  // intermediate bytes
    if (i >= MaxSequence) return Decided(Nothing(std::min(i + 1, bytes.size())));
    if (i == bytes.size()) return Partial();
    const unsigned char final = At(bytes, i);
    if (!IsFinal(final) && final != '$') return Decided(Nothing(i + 1));  // broken: dropped with the byte that broke it
    return Decided(CsiKey(p, final, i + 1));
}

// 'ESC O' ...: modifier digits ('ESC O 5 A', 'ESC O 1 ; 2 P') come before the final byte.
TSequence MatchSs3(std::string_view bytes) {
    std::size_t i = 2;
    const TParams p = ReadParams(bytes, i);
    if (i >= MaxSequence) return Decided(Nothing(std::min(i + 1, bytes.size())));
    if (i == bytes.size()) return Partial();
    const unsigned char final = At(bytes, i);
    if (!IsFinal(final)) return Decided(Nothing(i + 1));
    const std::uint8_t mods = ModsOf(p.Count >= 2 ? p.Numbers[1] : p.Numbers[0]);
    return Decided(Found(FindFinal(Ss3Keys, final), mods, i + 1));
}

// The sequences the terminal's entry names, longest first: a whole one is
// its key; bytes that are the start of one may still become it.
TSequence MatchTable(const TKeyTable& table, std::string_view bytes, bool& mayGrow) {
    const TKeySequence* best = nullptr;
    for (const TKeySequence& s : table.Sequences) {
        if (bytes.substr(0, s.Bytes.size()) == s.Bytes) {
            if (best == nullptr || s.Bytes.size() > best->Bytes.size()) best = &s;
        } else if (s.Bytes.size() > bytes.size() && std::string_view(s.Bytes).substr(0, bytes.size()) == bytes) {
            mayGrow = true;
        }
    }
    if (best == nullptr) return {TMatch::NotSequence, More()};
    return {TMatch::Key, Whole(best->Key, best->Bytes.size())};
}

// bytes starts with ESC.
TSequence MatchSequence(const TKeyTable& table, std::string_view bytes) {
    bool mayGrow = false;
    const TSequence named = MatchTable(table, bytes, mayGrow);
    if (named.Match == TMatch::Key) return named;
    if (bytes.size() == 1) return Partial();
    TSequence found{TMatch::NotSequence, More()};
    if (At(bytes, 1) == '[') found = MatchCsi(bytes);
    if (At(bytes, 1) == 'O') found = MatchSs3(bytes);
    if (mayGrow && found.Match != TMatch::Key) return Partial();
    return found;
}

// A UTF-8 sequence from bytes[0]: the code page 437 byte of its glyph.
// A byte that cannot continue the sequence ends it and is left for the
// next key.
TDecoded DecodeUtf8(std::string_view bytes, bool waitOver) {
    const TUtf8Char ch = DecodeUtf8Char(bytes);
    if (ch.Status == TUtf8Status::Short) return waitOver ? Nothing(ch.Length) : More();
    if (ch.Status == TUtf8Status::Bad) return Nothing(ch.Length);
    const std::optional<std::uint8_t> byte = Cp437FromUnicode(ch.Code);
    return byte ? Whole(TKey::Plain(*byte), ch.Length) : Nothing(ch.Length);
}

// A key that does not start with ESC.
TDecoded DecodePlain(std::string_view bytes, bool waitOver, TTermEncoding encoding) {
    const unsigned char c = At(bytes, 0);
    if (c == 127) return Whole(TKey::Plain(KeyBackspace), 1);
    if (c == '\n') return Whole(TKey::Plain(KeyEnter), 1);  // keypad Enter in several terminals
    if (c < 128 || encoding == TTermEncoding::Cp437) return Whole(TKey::Plain(c), 1);
    return DecodeUtf8(bytes, waitOver);
}

// The line was quiet past the wait with an unfinished sequence: a lone ESC
// is Escape, anything longer is dropped.
TDecoded Unfinished(std::size_t size) { return size == 1 ? Whole(TKey::Plain(Esc), 1) : Nothing(size); }

// ESC then something that is no sequence of its own: the key that follows
// with Alt (ESC + letter or digit is the PC's Alt code).
TDecoded DecodeAlt(const TKeyTable& table, std::string_view bytes, bool waitOver, TTermEncoding encoding) {
    const std::string_view rest = bytes.substr(1);
    if (const std::uint8_t alt = AltScanCode(At(rest, 0)); alt != 0) return Whole(TKey::Ext(alt, ModAlt), 2);
    TDecoded inner;
    if (At(rest, 0) == Esc) {
        const TSequence s = MatchSequence(table, rest);
        if (s.Match == TMatch::Partial && !waitOver) return More();
        if (s.Match == TMatch::NotSequence) return Whole(TKey::Plain(Esc, ModAlt), 2);
        inner = s.Match == TMatch::Partial ? Unfinished(rest.size()) : s.Decoded;
    } else {
        inner = DecodePlain(rest, waitOver, encoding);
    }
    if (inner.Status == TDecodeStatus::NeedMore) return inner;
    if (inner.Status == TDecodeStatus::NoKey) return Nothing(inner.Used + 1);
    return Whole(WithMods(inner.Key, ModAlt), inner.Used + 1);
}

}  // namespace

std::uint8_t AltScanCode(unsigned char c) {
    if (c == 0) return 0;
    for (const TAltRow& row : AltRows)
        if (const char* p = std::strchr(row.Keys, c)) return static_cast<std::uint8_t>(row.First + (p - row.Keys));
    return 0;
}

TDecoded DecodeKey(const TKeyTable& table, std::string_view bytes, TDecodeTime time, TTermEncoding encoding) {
    if (bytes.empty()) return More();
    const bool waitOver = time.QuietMs >= time.WaitMs;
    if (At(bytes, 0) != Esc) return DecodePlain(bytes, waitOver, encoding);
    const TSequence s = MatchSequence(table, bytes);
    switch (s.Match) {
    case TMatch::Key:
    case TMatch::NoKey: return s.Decoded;
    case TMatch::Partial: return waitOver ? Unfinished(bytes.size()) : More();
    case TMatch::NotSequence: break;
    }
    return DecodeAlt(table, bytes, waitOver, encoding);
}
