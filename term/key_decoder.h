// The key decoder: a pure function from the bytes waiting on the line and
// the time the line has been quiet to one key, no key, or "need more".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/cp437.h"
#include "term/keys.h"

// Sequences a terminal's entry describes for its keys, matched before the
// built-in forms; a missing entry leaves the table empty.
struct TKeySequence {
    std::string Bytes;
    TKey Key;
};

struct TKeyTable {
    std::vector<TKeySequence> Sequences;
};

// The k* strings of the terminfo entry named (cursor, editing, function and
// keypad keys, as sent in keypad transmit mode). Strings that do not start
// with ESC, or that a cursor position report could take, are left out.
TKeyTable TerminfoKeyTable(const char* term);

enum class TDecodeStatus : std::uint8_t {
    Key,       // Key holds a whole key, made of the first Used bytes
    NoKey,     // the first Used bytes stand for no key (a report, an unknown or broken sequence)
    NeedMore,  // the bytes begin a key that is not whole yet and may still come
};

struct TDecoded {
    TDecodeStatus Status = TDecodeStatus::NeedMore;
    TKey Key;
    std::size_t Used = 0;
};

// What the decoder is told besides the bytes.
struct TDecodeTime {
    std::int64_t QuietMs = 0;  // since the last byte arrived
    std::int64_t WaitMs = 10;  // how long an unfinished key may wait for its next byte
};

// Decodes the first key of bytes (not empty). While the line has been quiet
// for less than the wait, an unfinished sequence asks for more; after it, a
// lone ESC is Escape and an unfinished sequence is dropped.
TDecoded DecodeKey(const TKeyTable& table, std::string_view bytes, TDecodeTime time, TTermEncoding encoding);

// The Alt scan code of c (the PC codes of Alt+letter, digit, "-" and "="),
// or 0 when c has none.
std::uint8_t AltScanCode(unsigned char c);
