// Keyboard input: raw bytes from standard input decoded into PC-style key
// codes (0 followed by a scan code for cursor, editing and function keys).
#pragma once

#include <cstdint>

#include "term/cp437.h"

// Called when standard input has reached its end or failed (terminal gone),
// on every read that finds it so. The shell installs its shutdown here. If
// no handler is installed, or it returns, the read pauses 10 ms and GetKey
// returns 0: callers that loop on keys keep running, but without spinning.
using TInputLostHandler = void (*)();
extern TInputLostHandler InputLostHandler;

// States of the escape-sequence decoder, in the order they are handled.
enum class TEscState : std::uint8_t {
    Escape,      // after ESC
    Csi,         // after ESC [
    CsiBracket,  // after ESC [ [
    CsiParams,   // after ESC [ and a digit or ";": the key number, then modifiers
    Ss3,         // after ESC O, with modifier digits skipped
    Done,
};

// The decoder's memory within one sequence.
struct TEscDecode {
    TEscState State = TEscState::Escape;
    int Number = 0;          // the first parameter, the key's number
    bool Modifiers = false;  // past the first ";": the rest only says Shift, Ctrl, Alt
    int Length = 0;          // bytes taken after ESC
};

class TInputLinux {
public:
    std::uint8_t RawBuf[256] = {};
    std::int32_t RawCount = 0;
    std::int32_t RawHead = 0;
    std::int32_t RawTail = 0;
    std::uint8_t KeyQueue[20] = {};
    std::int32_t KeyIn = 0;
    std::int32_t KeyOut = 0;
    // In UTF-8 mode typed bytes 128-255 are UTF-8 and are decoded into code
    // page 437 bytes; the start-up choice at the time of creation.
    TTermEncoding Encoding = TermEncoding;

    TInputLinux() = default;
    // Bytes read but not decoded go to the process-wide carry, where the
    // next input object finds them first: keys typed ahead reach the next
    // widget instead of being lost with this object.
    ~TInputLinux();
    TInputLinux(const TInputLinux&) = delete;
    TInputLinux& operator=(const TInputLinux&) = delete;

    bool KeyWaiting();
    std::uint8_t GetKey();

    bool InputReady();
    // True when bytes are buffered or standard input becomes readable within
    // timeoutMs (negative: no limit). Returns as soon as input is there.
    bool WaitInput(int timeoutMs);
    std::uint8_t NextByte();
    // The next byte without taking it, waiting up to timeoutMs for one.
    bool PeekByte(int timeoutMs, std::uint8_t& b);
    void FillRaw();
    void QueueKey(std::uint8_t code);
    void QueueExtended(std::uint8_t code);
    std::uint8_t TakeKey();
    // The Alt scan code of c, or 0 when c has none.
    static std::uint8_t AltScanCode(unsigned char c);
    static void PauseMs(std::uint16_t ms);

    // Decodes the sequence that follows an ESC already taken.
    void DecodeEscape();
    void EscStep(TEscDecode& d, std::uint8_t b);
    TEscState OnEscape(std::uint8_t b);
    TEscState OnCsi(TEscDecode& d, std::uint8_t b);
    TEscState OnCsiBracket(std::uint8_t b);
    TEscState OnCsiParams(TEscDecode& d, std::uint8_t b);
    TEscState OnSs3(std::uint8_t b);

    // Decodes the UTF-8 sequence that starts with lead (already taken) into
    // the code page 437 byte with its glyph. False when nothing was queued:
    // the sequence was malformed or its glyph is not in code page 437.
    bool DecodeUtf8(std::uint8_t lead);
};
