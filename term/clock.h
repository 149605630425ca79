// The program's one clock. ConDelay, the art pauses, the wave steps and the
// escape wait all measure and wait on it. A manual clock (for tests) moves
// only when something waits on it, by the time waited, so timed code runs
// at full speed and its timing is exact.
#pragma once

#include <cstdint>

class TClock {
public:
    bool Manual = false;
    std::int64_t ManualMs = 0;

    // Milliseconds since some fixed point.
    std::int64_t NowMs() const;
    // A manual clock moves on by ms; a real one ignores it.
    void Passed(std::int64_t ms);
};

extern TClock ProgramClock;
