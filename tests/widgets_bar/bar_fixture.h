// A lightbar run for real on a terminal of the test's own: its key source
// reads a pipe the test writes keys into, and its screen writes to a pipe
// drained by a thread that keeps every byte and can answer what the list
// draws with further keys, like a reader watching the screen. Descriptors 0
// and 1 stay the process's own.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "term/console.h"
#include "widgets/lightbar.h"

// Byte an OnHighlight callback sends after what was drawn so far, so the
// output can be cut into what was drawn before and after each highlighted
// draw.
inline constexpr char HighlightMark = '\x02';

// One character that reached the terminal, at the cursor position it went to.
struct TDrawn {
    int Col;
    int Row;
    unsigned char Ch;
};

// The printable characters of an output stream with their positions, from
// the cursor moves "ESC[row;colH"; other escape sequences are skipped.
std::vector<TDrawn> DrawnChars(std::string_view bytes);

// The stream cut at each HighlightMark.
std::vector<std::string> Segments(const std::string& bytes);

// The text the drawn characters spell, in the order they were written.
std::string Spelled(const std::vector<TDrawn>& drawn);

class BarTest : public ::testing::Test {
protected:
    struct TTrigger {
        std::string When;  // bytes that must have been drawn
        std::string Keys;  // then sent as keys
    };

    TTerminal Term;
    int Keys = -1;  // read end of the key pipe
    int Feed = -1;
    int Sink = -1;  // write end of the output pipe
    int Drain = -1;
    std::thread Reader;

    std::mutex Lock;
    std::condition_variable Seen;
    std::string Out;
    int SyncsSent = 0;
    int SyncsSeen = 0;
    std::vector<TTrigger> Triggers;
    std::size_t NextTrigger = 0;
    std::size_t TriggerFrom = 0;

    void SetUp() override;
    void TearDown() override;

    void Type(std::string_view keys) const;
    // Sends keys once the output shows `when` (after the previous trigger's match).
    void When(const std::string& when, const std::string& keys);
    // Everything written so far, the marks included.
    std::string Output();

private:
    void Pump();
};

// Items "item 0", "item 1", ...
TBar NumberedBar(int count);
