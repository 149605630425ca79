#include "term/key_source.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "term/clock.h"
#include "term/term_events.h"

namespace {

// Pause after a read that found the input gone, so key loops do not spin.
constexpr int LostPauseMs = 10;
constexpr std::size_t ReadSize = 4096;
constexpr std::int64_t ShortestEscapeWaitMs = 10;
constexpr std::int64_t LongestEscapeWaitMs = 10000;

struct TBaud {
    speed_t Code;
    unsigned Bits;
};

// clang-format off
constexpr TBaud Bauds[] = {
    {B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},       {B150, 150},       {B200, 200},
    {B300, 300},     {B600, 600},     {B1200, 1200},   {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
    {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600},   {B115200, 115200}, {B230400, 230400},
};
// clang-format on

}  // namespace

std::int64_t EscapeWaitFor(const char* escDelay, unsigned baud) {
    if (escDelay != nullptr && *escDelay != '\0') {
        char* end = nullptr;
        const long ms = std::strtol(escDelay, &end, 10);
        if (*end == '\0' && ms >= 0) return std::min<std::int64_t>(ms, LongestEscapeWaitMs);
    }
    if (baud == 0) return ShortestEscapeWaitMs;
    // A byte takes ten bits on the line: start, eight data bits, stop.
    const std::int64_t threeBytes = (3 * 10 * 1000 + baud - 1) / baud;
    return std::max(ShortestEscapeWaitMs, threeBytes);
}

unsigned InputBaud(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return 0;
    speed_t speed = cfgetispeed(&t);
    if (speed == B0) speed = cfgetospeed(&t);  // an input speed of 0 means "as the output"
    for (const TBaud& b : Bauds)
        if (b.Code == speed) return b.Bits;
    return 0;
}

TKeySource TKeySource::ForTerminal(TTermWaits& waits, int fd) {
    TKeySource keys(waits, fd);
    keys.Table = TerminfoKeyTable(std::getenv("TERM"));
    keys.EscapeWaitMs = EscapeWaitFor(std::getenv("ESCDELAY"), InputBaud(fd));
    return keys;
}

void TKeySource::SetIdleLimit(std::int64_t ms) {
    IdleLimitMs = ms;
    IdleSinceMs = Waits->Clock.NowMs();
    IdleWarned = false;
}

void TKeySource::CheckIdle() {
    if (IdleLimitMs <= 0 || OnIdle == nullptr) return;
    const std::int64_t idle = Waits->Clock.NowMs() - IdleSinceMs;
    if (idle >= IdleLimitMs) {
        IdleLimitMs = 0;  // once: the end is not called again should it return
        OnIdle(true);
    } else if (idle >= IdleLimitMs - IdleGraceMs && !IdleWarned) {
        IdleWarned = true;
        OnIdle(false);
    }
}

int TKeySource::UntilIdleStep() const {
    if (IdleLimitMs <= 0 || OnIdle == nullptr) return -1;
    const std::int64_t at = IdleSinceMs + IdleLimitMs - (IdleWarned ? 0 : IdleGraceMs);
    return static_cast<int>(std::clamp<std::int64_t>(at - Waits->Clock.NowMs(), 0, IdleLimitMs));
}

bool TKeySource::KeyWaiting() {
    Tick();
    if (SecondCodeDue || !Queue.empty()) return true;
    CheckIdle();
    Decode();
    if (Queue.empty() && Waits->WaitReady(true, 0, Fd) && ReadSome()) Decode();
    return !Queue.empty() || Lost;
}

bool TKeySource::WaitKey(int timeoutMs) {
    if (SecondCodeDue || !Queue.empty()) return true;
    const std::int64_t start = Waits->Clock.NowMs();
    for (;;) {
        Tick();
        Decode();
        if (!Queue.empty()) return true;
        CheckIdle();
        const std::int64_t spent = Waits->Clock.NowMs() - start;
        const int left = timeoutMs < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(timeoutMs - spent, 0));
        if (Waits->WaitReady(true, WaitFor(left), Fd)) {
            if (!ReadSome()) return true;
            continue;
        }
        if (timeoutMs >= 0 && Waits->Clock.NowMs() - start >= timeoutMs) {
            Decode();
            return !Queue.empty();
        }
    }
}

TKey TKeySource::ReadKey() {
    SecondCodeDue = false;
    WaitKey(-1);
    return TakeKey();
}

TKey TKeySource::TakeKey() {
    if (Queue.empty()) return TKey::Plain(KeyCtrlSpace);
    const TKey key = Queue.front();
    Queue.pop_front();
    return key;
}

bool TKeySource::TakeKeyIf(bool (*wanted)(const TKey&), TKey& key) {
    if (!KeyWaiting() || Queue.empty() || !wanted(Queue.front())) return false;
    key = TakeKey();
    return true;
}

std::uint8_t TKeySource::GetKey() {
    if (SecondCodeDue) {
        SecondCodeDue = false;
        return SecondCode;
    }
    const TKey key = ReadKey();
    if (!key.Extended) return key.Code;
    SecondCode = key.Code;
    SecondCodeDue = true;
    return 0;
}

bool TKeySource::ReadAvailable() {
    char buf[ReadSize];
    ssize_t n;
    do n = read(Fd, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        Pending.append(buf, static_cast<std::size_t>(n));
        LastByteMs = Waits->Clock.NowMs();
        IdleSinceMs = LastByteMs;
        Lost = false;
        if (IdleWarned) {
            IdleWarned = false;
            if (OnIdleOver != nullptr) OnIdleOver();
        }
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool TKeySource::ReadSome() {
    if (ReadAvailable()) return true;
    Lost = true;
    if (OnLost != nullptr) OnLost();
    Waits->WaitReady(false, LostPauseMs);
    return false;
}

// Whole keys are taken first, so that a key read whole costs no further
// look at the line. The rest of an unfinished sequence may have come while
// the program was busy: it is read before the escape wait can cut the
// sequence off. An end found here is left for the next read to report, so
// that the bytes already there are decoded first.
void TKeySource::Decode() {
    DecodeWhole(false);
    if (!Pending.empty() && !Lost && Waits->WaitReady(true, 0, Fd)) ReadAvailable();
    DecodeWhole(true);
}

void TKeySource::DecodeWhole(bool timed) {
    while (!Pending.empty()) {
        const TDecodeTime time{timed ? Waits->Clock.NowMs() - LastByteMs : 0, EscapeWaitMs};
        const TDecoded d = DecodeKey(Table, Pending, time, Encoding);
        if (d.Status == TDecodeStatus::NeedMore) return;
        if (d.Status == TDecodeStatus::Key) Queued(d.Key);
        Pending.erase(0, d.Used);
    }
}

void TKeySource::Queued(const TKey& key) {
    if (key == TKey::Plain(KeyCtrlL) && OnRedraw) {
        OnRedraw();
        return;
    }
    Queue.push_back(key);
}

int TKeySource::WaitFor(int timeoutMs) const {
    if (OnTick != nullptr) timeoutMs = timeoutMs < 0 ? TickMs : std::min(timeoutMs, TickMs);
    if (const int idle = UntilIdleStep(); idle >= 0 && (timeoutMs < 0 || idle < timeoutMs)) timeoutMs = idle;
    if (Pending.empty()) return timeoutMs;
    const std::int64_t quiet = Waits->Clock.NowMs() - LastByteMs;
    const int rest = static_cast<int>(std::clamp<std::int64_t>(EscapeWaitMs - quiet, 0, EscapeWaitMs));
    return timeoutMs < 0 ? rest : std::min(timeoutMs, rest);
}

void TKeySource::Tick() {
    if (OnTick == nullptr || Waits->Clock.NowMs() - LastTickMs < TickMs) return;
    LastTickMs = Waits->Clock.NowMs();
    OnTick();
}
