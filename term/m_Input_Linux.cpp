#include "term/m_Input_Linux.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "term/keys.h"
#include "term/term_events.h"

TInputLostHandler InputLostHandler = nullptr;

namespace {

constexpr std::uint8_t Esc = KeyEscape;
constexpr int RawSize = sizeof(TInputLinux::RawBuf);
constexpr int QueueSize = sizeof(TInputLinux::KeyQueue);

// Longest silence allowed between the bytes of an escape sequence.
constexpr int SequenceGapMs = 10;
// Pause after a read that found the input gone, so key loops do not spin.
constexpr std::uint16_t InputLostPauseMs = 10;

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

// Key tables of the sequences, each row a final byte (or a key number) and
// the key it gives; a byte found in no row gives nothing.
struct TFinalKey {
    std::uint8_t Final;
    std::uint8_t Code;
    bool Extended = true;
};

struct TNumberKey {
    int Number;
    std::uint8_t Code;
};

// 'ESC [' and a final byte, with no parameters or with the key number 1 and
// modifiers ('ESC [ 1 ; 5 A' is Ctrl+Up, taken as Up). R stays out: the
// terminal's cursor position report ends in R too.
// clang-format off
constexpr TFinalKey CsiFinalKeys[] = {
    {'A', KeyUp},   {'B', KeyDown},   {'C', KeyRight},  {'D', KeyLeft},
    {'H', KeyHome}, {'F', KeyEnd},    {'K', KeyEnd},    {'V', KeyPgUp},
    {'U', KeyPgDn}, {'G', '5', false}, {'E', '5', false},    // keypad centre
    {'P', KeyF1},   {'Q', KeyF2},     {'S', KeyF4},
    {'a', KeyUp},   {'b', KeyDown},   {'c', KeyRight},  {'d', KeyLeft},   // rxvt's Shift+arrows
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
    {'A', KeyF1}, {'B', KeyF2}, {'C', KeyF3}, {'D', KeyF4}, {'E', KeyF5},
};

// 'ESC O' and a final byte.
constexpr TFinalKey Ss3Keys[] = {
    {'A', KeyUp}, {'B', KeyDown}, {'C', KeyRight}, {'D', KeyLeft}, {'F', KeyEnd},
    {'H', KeyHome}, {'P', KeyF1}, {'Q', KeyF2}, {'R', KeyF3}, {'S', KeyF4},
};
// clang-format on

// A sequence longer than this is no key; the rest of it is dropped.
constexpr int MaxSequence = 16;

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

template <std::size_t N>
const TFinalKey* FindFinal(const TFinalKey (&table)[N], std::uint8_t b) {
    for (const TFinalKey& row : table)
        if (row.Final == b) return &row;
    return nullptr;
}

// Queues the key of a table row found for a final byte, if one was.
void QueueFound(TInputLinux& in, const TFinalKey* key) {
    if (key == nullptr) return;
    if (key->Extended)
        in.QueueExtended(key->Code);
    else
        in.QueueKey(key->Code);
}

// Bytes read by input objects since gone and not yet decoded, oldest first.
std::deque<std::uint8_t> Carry;

}  // namespace

TInputLinux::~TInputLinux() {
    std::uint8_t left[RawSize];
    for (int i = 0; i < RawCount; ++i) left[i] = RawBuf[(RawTail + i) % RawSize];
    Carry.insert(Carry.begin(), left, left + RawCount);
}

bool TInputLinux::KeyWaiting() {
    if (Encoding == TTermEncoding::Cp437) return KeyIn != KeyOut || InputReady();
    // A waiting UTF-8 sequence may stand for no key at all (a glyph code page
    // 437 lacks); decode it now, or a caller that polls before reading would
    // sit in GetKey until some later key comes.
    std::uint8_t b = 0;
    while (KeyIn == KeyOut && PeekByte(0, b)) {
        if (b < 128) return true;
        NextByte();
        DecodeUtf8(b);
    }
    return KeyIn != KeyOut;
}

std::uint8_t TInputLinux::GetKey() {
    // A sequence that stands for no key (an unknown or broken one, a glyph
    // code page 437 lacks) counts as no key at all: wait for the next, so no
    // lone 0 takes the following key as its scan code.
    if (KeyIn == KeyOut) FlushBeforeWait();
    while (KeyIn == KeyOut) {
        if (!InputReady()) WaitInput(-1);
        const std::uint8_t c = NextByte();
        if (c == Esc)
            DecodeEscape();
        else if (c < 128 || Encoding == TTermEncoding::Cp437)
            QueueKey(c == 127 ? 8 : c);
        else
            DecodeUtf8(c);
    }
    return TakeKey();
}

bool TInputLinux::InputReady() { return WaitInput(0); }

bool TInputLinux::WaitInput(int timeoutMs) { return RawCount > 0 || !Carry.empty() || WaitReady(true, timeoutMs); }

std::uint8_t TInputLinux::NextByte() {
    if (RawCount == 0) FillRaw();
    if (RawCount == 0) return 0;
    const std::uint8_t b = RawBuf[RawTail];
    --RawCount;
    RawTail = (RawTail + 1) % RawSize;
    return b;
}

bool TInputLinux::PeekByte(int timeoutMs, std::uint8_t& b) {
    if (!WaitInput(timeoutMs)) return false;
    if (RawCount == 0) FillRaw();
    if (RawCount == 0) return false;
    b = RawBuf[RawTail];
    return true;
}

// One read into the ring, up to its end, from the carry while it holds
// bytes. Called only when the ring is empty, so no undecoded byte is
// overwritten.
void TInputLinux::FillRaw() {
    if (!Carry.empty()) {
        const auto take = std::min<std::size_t>(Carry.size(), static_cast<std::size_t>(RawSize - RawHead));
        std::copy_n(Carry.begin(), take, RawBuf + RawHead);
        Carry.erase(Carry.begin(), Carry.begin() + static_cast<std::ptrdiff_t>(take));
        RawCount += static_cast<std::int32_t>(take);
        RawHead = (RawHead + static_cast<std::int32_t>(take)) % RawSize;
        return;
    }
    ssize_t n;
    do n = read(0, RawBuf + RawHead, RawSize - RawHead);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        RawCount += static_cast<std::int32_t>(n);
        RawHead = (RawHead + static_cast<std::int32_t>(n)) % RawSize;
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (InputLostHandler != nullptr) InputLostHandler();
    PauseMs(InputLostPauseMs);
}

void TInputLinux::QueueKey(std::uint8_t code) {
    const std::int32_t next = (KeyIn + 1) % QueueSize;
    if (next == KeyOut) return;
    KeyQueue[KeyIn] = code;
    KeyIn = next;
}

void TInputLinux::QueueExtended(std::uint8_t code) {
    QueueKey(0);
    QueueKey(code);
}

std::uint8_t TInputLinux::TakeKey() {
    if (KeyIn == KeyOut) return 0;
    const std::uint8_t code = KeyQueue[KeyOut];
    KeyOut = (KeyOut + 1) % QueueSize;
    return code;
}

std::uint8_t TInputLinux::AltScanCode(unsigned char c) {
    if (c == 0) return 0;
    for (const TAltRow& row : AltRows)
        if (const char* p = std::strchr(row.Keys, c)) return static_cast<std::uint8_t>(row.First + (p - row.Keys));
    return 0;
}

void TInputLinux::PauseMs(std::uint16_t ms) { WaitReady(false, ms); }

// Every further byte must arrive within SequenceGapMs of the previous one;
// the wait ends as soon as it does, so bytes already there cost no time.
void TInputLinux::DecodeEscape() {
    TEscDecode d;
    while (d.State != TEscState::Done && WaitInput(SequenceGapMs)) EscStep(d, NextByte());
    if (d.State == TEscState::Escape) QueueKey(Esc);
}

void TInputLinux::EscStep(TEscDecode& d, std::uint8_t b) {
    if (++d.Length > MaxSequence) {
        d.State = TEscState::Done;
        return;
    }
    switch (d.State) {
    case TEscState::Escape: d.State = OnEscape(b); break;
    case TEscState::Csi: d.State = OnCsi(d, b); break;
    case TEscState::CsiBracket: d.State = OnCsiBracket(b); break;
    case TEscState::CsiParams: d.State = OnCsiParams(d, b); break;
    case TEscState::Ss3: d.State = OnSs3(b); break;
    case TEscState::Done: break;
    }
}

TEscState TInputLinux::OnEscape(std::uint8_t b) {
    if (b <= 9) {
        QueueKey(b);
        QueueKey(Esc);
    } else if (b == 10) {
        QueueKey(10);  // the escape is dropped
    } else if (const std::uint8_t alt = AltScanCode(b); alt != 0) {
        QueueExtended(alt);
    } else if (b == '[') {
        return TEscState::Csi;
    } else if (b == 'O') {
        return TEscState::Ss3;
    } else {
        QueueKey(b);  // the byte first, the escape second
        QueueKey(Esc);
    }
    return TEscState::Done;
}

// The byte after 'ESC ['. A final byte no table holds ends the sequence
// with no key.
TEscState TInputLinux::OnCsi(TEscDecode& d, std::uint8_t b) {
    if (b == '[') return TEscState::CsiBracket;
    if (IsDigit(b) || b == ';') return OnCsiParams(d, b);
    QueueFound(*this, FindFinal(CsiFinalKeys, b));
    return TEscState::Done;
}

TEscState TInputLinux::OnCsiBracket(std::uint8_t b) {
    QueueFound(*this, FindFinal(CsiBracketKeys, b));
    return TEscState::Done;
}

// The key number and its modifiers, up to the final byte: "~" (or rxvt's
// "$", "^", "@") looks the number up, a letter stands for itself when the
// number is 1 or absent.
TEscState TInputLinux::OnCsiParams(TEscDecode& d, std::uint8_t b) {
    if (IsDigit(b)) {
        if (!d.Modifiers) d.Number = std::min(d.Number * 10 + (b - '0'), 1000);
        return TEscState::CsiParams;
    }
    if (b == ';') {
        d.Modifiers = true;
        return TEscState::CsiParams;
    }
    if (b == '~' || b == '$' || b == '^' || b == '@') {
        for (const TNumberKey& row : TildeKeys)
            if (row.Number == d.Number) QueueExtended(row.Code);
        return TEscState::Done;
    }
    if (IsFinal(b) && d.Number <= 1) QueueFound(*this, FindFinal(CsiFinalKeys, b));
    return TEscState::Done;
}

// Modifier digits ('ESC O 5 A', 'ESC O 1 ; 2 P') are skipped.
TEscState TInputLinux::OnSs3(std::uint8_t b) {
    if (IsDigit(b) || b == ';') return TEscState::Ss3;
    QueueFound(*this, FindFinal(Ss3Keys, b));
    return TEscState::Done;
}

// The further bytes must each follow within SequenceGapMs, as in an escape
// sequence. A byte that cannot continue the sequence ends it and is left for
// the next key, so a key typed after a broken sequence is not lost.
bool TInputLinux::DecodeUtf8(std::uint8_t lead) {
    int more = 0;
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
        return false;  // a stray continuation byte or a byte UTF-8 never uses
    }
    char32_t u = lead & (0x3F >> more);
    for (; more > 0; --more) {
        std::uint8_t b = 0;
        if (!PeekByte(SequenceGapMs, b) || (b & 0xC0) != 0x80) return false;
        NextByte();
        u = (u << 6) | (b & 0x3F);
    }
    if (u < least) return false;
    const std::optional<std::uint8_t> byte = Cp437FromUnicode(u);
    if (!byte) return false;
    QueueKey(*byte);
    return true;
}
