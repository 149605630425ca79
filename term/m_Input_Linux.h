// Keyboard input: raw bytes from standard input decoded into PC-style key
// codes (0 followed by a scan code for cursor, editing and function keys).
#pragma once

#include <cstdint>

// Called when standard input has reached its end or failed (terminal gone).
// The shell installs its shutdown here; with no handler, GetKey returns 0.
using TInputLostHandler = void (*)();
extern TInputLostHandler InputLostHandler;

class TInputLinux {
public:
    std::uint8_t RawBuf[256] = {};
    std::int32_t RawCount = 0;
    std::int32_t RawHead = 0;
    std::int32_t RawTail = 0;
    std::uint8_t KeyQueue[20] = {};
    std::int32_t KeyIn = 0;
    std::int32_t KeyOut = 0;

    TInputLinux() = default;
    ~TInputLinux() = default;
    TInputLinux(const TInputLinux&) = delete;
    TInputLinux& operator=(const TInputLinux&) = delete;

    bool KeyWaiting();
    std::uint8_t GetKey();

    bool InputReady();
    std::uint8_t NextByte();
    void QueueKey(std::uint8_t code);
    void QueueExtended(std::uint8_t code);
    std::uint8_t TakeKey();
    static std::uint8_t AltScanCode(unsigned char c);
    static void PauseMs(std::uint16_t ms);
};
