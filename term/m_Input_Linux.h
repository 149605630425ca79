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
    Csi1,        // after ESC [ 1
    Csi15,       // after ESC [ 1 5
    Csi2,        // after ESC [ 2
    Csi3,        // after ESC [ 3
    Ss3,         // after ESC O
    Skip,        // swallow one byte
    Done,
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
    ~TInputLinux() = default;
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
    TEscState EscStep(TEscState state, std::uint8_t b);
    TEscState OnEscape(std::uint8_t b);
    TEscState OnCsi(std::uint8_t b);
    TEscState OnCsiBracket(std::uint8_t b);
    TEscState OnCsi1(std::uint8_t b);
    TEscState OnCsi15(std::uint8_t b);
    TEscState OnCsi2(std::uint8_t b);
    TEscState OnCsi3(std::uint8_t b);
    TEscState OnSs3(std::uint8_t b);

    // Decodes the UTF-8 sequence that starts with lead (already taken) into
    // the code page 437 byte with its glyph. False when nothing was queued:
    // the sequence was malformed or its glyph is not in code page 437.
    bool DecodeUtf8(std::uint8_t lead);
};
