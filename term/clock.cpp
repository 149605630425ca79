#include "term/clock.h"

#include <chrono>

TClock ProgramClock;

std::int64_t TClock::NowMs() const {
    if (Manual) return ManualMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TClock::Passed(std::int64_t ms) {
    if (Manual && ms > 0) ManualMs += ms;
}
