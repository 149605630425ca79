// The program's one clock, kept by its terminal's waits (term/term_events.h).
// ConDelay, the art pauses, the wave steps and the escape wait all measure
// and wait on it. A manual clock (for tests in the
// process) moves only when something waits on it, by the time waited, so
// timed code runs at full speed and its timing is exact. A sped-up clock
// (for tests of the whole program, set by VESK_CLOCK_SPEED) runs that many
// times faster than real time.
#pragma once

#include <cstdint>

class TClock {
public:
    bool Manual = false;
    std::int64_t ManualMs = 0;
    std::int64_t Speed = 1;  // clock milliseconds per real millisecond

    // Milliseconds since some fixed point.
    std::int64_t NowMs() const;
    // A manual clock moves on by ms; a real one ignores it.
    void Passed(std::int64_t ms);
    // The real microseconds that ms on this clock take.
    std::int64_t RealMicroseconds(std::int64_t ms) const;
    // Speed from a text holding a whole number from 1 to 1000; anything
    // else leaves real time.
    void SetSpeed(const char* text);
};
