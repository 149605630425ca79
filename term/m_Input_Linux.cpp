#include "term/m_Input_Linux.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

TInputLostHandler InputLostHandler = nullptr;

namespace {

// Second codes of the extended keys (PC scan codes).
enum : std::uint8_t {
    KeyF1 = 59, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10,
    KeyHome = 71, KeyUp = 72, KeyPgUp = 73, KeyLeft = 75, KeyRight = 77,
    KeyEnd = 79, KeyDown = 80, KeyPgDn = 81, KeyIns = 82, KeyDel = 83,
    KeyShiftF3 = 86, KeyShiftF4, KeyShiftF5, KeyShiftF6,
    KeyShiftF7, KeyShiftF8, KeyShiftF9, KeyShiftF10,
    KeyF11 = 133, KeyF12 = 134,
};

constexpr std::uint8_t Esc = 27;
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

constexpr TAltRow AltRows[] = {
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44},
    {"123456789", 120}, {"0", 129},        {"-", 130},     {"=", 131},
};

// One readiness wait on standard input (watchInput) or on no descriptor (a
// sleep). A signal restarts it with the time left, so it neither ends a wait
// early nor reports input that is not there. Negative timeoutMs: no limit.
// True when standard input is readable, or when the wait itself failed, so
// that the following read finds out why.
bool SelectMs(bool watchInput, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        fd_set fds;
        FD_ZERO(&fds);
        if (watchInput)
            FD_SET(0, &fds);
        timeval tv{};
        timeval* limit = nullptr;
        if (timeoutMs >= 0) {
            const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            tv.tv_sec = us / 1000000;
            tv.tv_usec = us % 1000000;
            limit = &tv;
        }
        const int n = select(watchInput ? 1 : 0, watchInput ? &fds : nullptr, nullptr, nullptr, limit);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return true;
    }
}

}  // namespace

bool TInputLinux::KeyWaiting()
{
    if (Encoding == TTermEncoding::Cp437)
        return KeyIn != KeyOut || InputReady();
    // A waiting UTF-8 sequence may stand for no key at all (a glyph code page
    // 437 lacks); decode it now, or a caller that polls before reading would
    // sit in GetKey until some later key comes.
    std::uint8_t b = 0;
    while (KeyIn == KeyOut && PeekByte(0, b)) {
        if (b < 128)
            return true;
        NextByte();
        DecodeUtf8(b);
    }
    return KeyIn != KeyOut;
}

std::uint8_t TInputLinux::GetKey()
{
    if (KeyIn != KeyOut)
        return TakeKey();
    // A dropped UTF-8 sequence counts as no key at all: wait for the next.
    for (;;) {
        if (!InputReady())
            WaitInput(-1);
        const std::uint8_t c = NextByte();
        if (c == Esc)
            DecodeEscape();
        else if (c < 128 || Encoding == TTermEncoding::Cp437)
            QueueKey(c == 127 ? 8 : c);
        else if (!DecodeUtf8(c))
            continue;
        return TakeKey();
    }
}

bool TInputLinux::InputReady()
{
    return WaitInput(0);
}

bool TInputLinux::WaitInput(int timeoutMs)
{
    return RawCount > 0 || SelectMs(true, timeoutMs);
}

std::uint8_t TInputLinux::NextByte()
{
    if (RawCount == 0)
        FillRaw();
    if (RawCount == 0)
        return 0;
    const std::uint8_t b = RawBuf[RawTail];
    --RawCount;
    RawTail = (RawTail + 1) % RawSize;
    return b;
}

bool TInputLinux::PeekByte(int timeoutMs, std::uint8_t& b)
{
    if (!WaitInput(timeoutMs))
        return false;
    if (RawCount == 0)
        FillRaw();
    if (RawCount == 0)
        return false;
    b = RawBuf[RawTail];
    return true;
}

// One read into the ring, up to its end. Called only when the ring is empty,
// so no undecoded byte is overwritten.
void TInputLinux::FillRaw()
{
    ssize_t n;
    do
        n = read(0, RawBuf + RawHead, RawSize - RawHead);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        RawCount += static_cast<std::int32_t>(n);
        RawHead = (RawHead + static_cast<std::int32_t>(n)) % RawSize;
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (InputLostHandler != nullptr)
        InputLostHandler();
    PauseMs(InputLostPauseMs);
}

void TInputLinux::QueueKey(std::uint8_t code)
{
    const std::int32_t next = (KeyIn + 1) % QueueSize;
    if (next == KeyOut)
        return;
    KeyQueue[KeyIn] = code;
    KeyIn = next;
}

void TInputLinux::QueueExtended(std::uint8_t code)
{
    QueueKey(0);
    QueueKey(code);
}

std::uint8_t TInputLinux::TakeKey()
{
    if (KeyIn == KeyOut)
        return 0;
    const std::uint8_t code = KeyQueue[KeyOut];
    KeyOut = (KeyOut + 1) % QueueSize;
    return code;
}

std::uint8_t TInputLinux::AltScanCode(unsigned char c)
{
    if (c == 0)
        return 0;
    for (const TAltRow& row : AltRows)
        if (const char* p = std::strchr(row.Keys, c))
            return static_cast<std::uint8_t>(row.First + (p - row.Keys));
    return 0;
}

void TInputLinux::PauseMs(std::uint16_t ms)
{
    SelectMs(false, ms);
}

// Every further byte must arrive within SequenceGapMs of the previous one;
// the wait ends as soon as it does, so bytes already there cost no time.
void TInputLinux::DecodeEscape()
{
    TEscState state = TEscState::Escape;
    while (state != TEscState::Done && WaitInput(SequenceGapMs))
        state = EscStep(state, NextByte());
    if (state == TEscState::Escape)
        QueueKey(Esc);
}

TEscState TInputLinux::EscStep(TEscState state, std::uint8_t b)
{
    switch (state) {
    case TEscState::Escape: return OnEscape(b);
    case TEscState::Csi: return OnCsi(b);
    case TEscState::CsiBracket: return OnCsiBracket(b);
    case TEscState::Csi1: return OnCsi1(b);
    case TEscState::Csi15: return OnCsi15(b);
    case TEscState::Csi2: return OnCsi2(b);
    case TEscState::Csi3: return OnCsi3(b);
    case TEscState::Ss3: return OnSs3(b);
    case TEscState::Skip: return TEscState::Done;  // normally the closing "~"
    case TEscState::Done: break;
    }
    return TEscState::Done;
}

TEscState TInputLinux::OnEscape(std::uint8_t b)
{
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

TEscState TInputLinux::OnCsi(std::uint8_t b)
{
    switch (b) {
    case 'A': QueueExtended(KeyUp); break;
    case 'B': QueueExtended(KeyDown); break;
    case 'C': QueueExtended(KeyRight); break;
    case 'D': QueueExtended(KeyLeft); break;
    case 'H': QueueExtended(KeyHome); break;
    case 'K': QueueExtended(KeyEnd); break;
    case 'V': QueueExtended(KeyPgUp); break;
    case 'U': QueueExtended(KeyPgDn); break;
    case 'G': QueueKey('5'); break;  // keypad centre
    case '4': QueueExtended(KeyEnd); return TEscState::Skip;
    case '5': QueueExtended(KeyPgUp); return TEscState::Skip;
    case '6': QueueExtended(KeyPgDn); return TEscState::Skip;
    case '1': return TEscState::Csi1;
    case '2': return TEscState::Csi2;
    case '3': return TEscState::Csi3;
    case '[': return TEscState::CsiBracket;
    default:
        QueueKey(b);
        QueueKey('[');
        QueueKey(Esc);
        break;
    }
    return TEscState::Done;
}

TEscState TInputLinux::OnCsiBracket(std::uint8_t b)
{
    if (b >= 'A' && b <= 'E')
        QueueExtended(static_cast<std::uint8_t>(KeyF1 + (b - 'A')));
    return TEscState::Done;
}

TEscState TInputLinux::OnCsi1(std::uint8_t b)
{
    switch (b) {
    case '~': QueueExtended(KeyHome); return TEscState::Done;
    case '5': return TEscState::Csi15;
    case '7': QueueExtended(KeyF6); break;
    case '8': QueueExtended(KeyF7); break;
    case '9': QueueExtended(KeyF8); break;
    default: break;
    }
    return TEscState::Skip;
}

TEscState TInputLinux::OnCsi15(std::uint8_t b)
{
    if (b == '~')
        QueueExtended(KeyF5);
    return TEscState::Done;
}

TEscState TInputLinux::OnCsi2(std::uint8_t b)
{
    switch (b) {
    case '~': QueueExtended(KeyIns); return TEscState::Done;
    case '0': QueueExtended(KeyF9); break;
    case '1': QueueExtended(KeyF10); break;
    case '3': QueueExtended(KeyF11); break;
    case '4': QueueExtended(KeyF12); break;
    case '5': QueueExtended(KeyShiftF3); break;
    case '6': QueueExtended(KeyShiftF4); break;
    case '8': QueueExtended(KeyShiftF5); break;
    case '9': QueueExtended(KeyShiftF6); break;
    default: break;
    }
    return TEscState::Skip;
}

TEscState TInputLinux::OnCsi3(std::uint8_t b)
{
    switch (b) {
    case '~': QueueExtended(KeyDel); return TEscState::Done;
    case '1': QueueExtended(KeyShiftF7); break;
    case '2': QueueExtended(KeyShiftF8); break;
    case '3': QueueExtended(KeyShiftF9); break;
    case '4': QueueExtended(KeyShiftF10); break;
    default: break;
    }
    return TEscState::Skip;
}

TEscState TInputLinux::OnSs3(std::uint8_t b)
{
    switch (b) {
    case 'A': QueueExtended(KeyUp); break;
    case 'B': QueueExtended(KeyDown); break;
    case 'C': QueueExtended(KeyRight); break;
    case 'D': QueueExtended(KeyLeft); break;
    case 'F': QueueExtended(KeyEnd); break;
    case 'H': QueueExtended(KeyHome); break;
    case 'P': QueueExtended(KeyF1); break;
    case 'Q': QueueExtended(KeyF2); break;
    case 'R': QueueExtended(KeyF3); break;
    case 'S': QueueExtended(KeyF4); break;
    default: break;
    }
    return TEscState::Done;
}

// The further bytes must each follow within SequenceGapMs, as in an escape
// sequence. A byte that cannot continue the sequence ends it and is left for
// the next key, so a key typed after a broken sequence is not lost.
bool TInputLinux::DecodeUtf8(std::uint8_t lead)
{
    int more = 0;
    char32_t least = 0;   // smallest code point of this length; below is overlong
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
        return false;   // a stray continuation byte or a byte UTF-8 never uses
    }
    char32_t u = lead & (0x3F >> more);
    for (; more > 0; --more) {
        std::uint8_t b = 0;
        if (!PeekByte(SequenceGapMs, b) || (b & 0xC0) != 0x80)
            return false;
        NextByte();
        u = (u << 6) | (b & 0x3F);
    }
    if (u < least)
        return false;
    const std::optional<std::uint8_t> byte = Cp437FromUnicode(u);
    if (!byte)
        return false;
    QueueKey(*byte);
    return true;
}
