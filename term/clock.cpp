#include "term/clock.h"

#include <chrono>
#include <cstdlib>

namespace {

constexpr std::int64_t FastestSpeed = 1000;

}  // namespace

std::int64_t TClock::NowMs() const {
    if (Manual) return ManualMs;
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() * Speed / 1000;
}

void TClock::Passed(std::int64_t ms) {
    if (Manual && ms > 0) ManualMs += ms;
}

std::int64_t TClock::RealMicroseconds(std::int64_t ms) const { return ms * 1000 / Speed; }

void TClock::SetSpeed(const char* text) {
    Speed = 1;
    if (text == nullptr || *text == '\0') return;
    char* end = nullptr;
    const long speed = std::strtol(text, &end, 10);
    if (*end == '\0' && speed >= 1 && speed <= FastestSpeed) Speed = speed;
}
