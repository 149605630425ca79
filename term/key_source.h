// The terminal's key source: the one reader of standard input. Every loop
// that wants keys (lists, the viewer, prompts, the line editor, the art
// display, pauses) pulls whole keys from it, so keys typed ahead stay queued
// for whatever reads next. "A key is waiting" means a whole key was decoded:
// bytes that stand for no key (a report, an unknown sequence) never count.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "term/cp437.h"
#include "term/key_decoder.h"
#include "term/keys.h"
#include "term/term_events.h"

// The escape wait for a line: ESCDELAY (milliseconds) when it holds a
// number, else 10 ms or three byte times at the line's input speed
// (0 when unknown), whichever is longer.
std::int64_t EscapeWaitFor(const char* escDelay, unsigned baud);

// The line's input speed in bits per second from cfgetispeed, 0 when the
// descriptor is no terminal or the speed is unknown.
unsigned InputBaud(int fd);

class TKeySource {
public:
    // The waits the source reads through, on their clock.
    TTermWaits* Waits;
    // The descriptor the keys are read from: the terminal's standard input
    // unless the owner hands it another.
    int Fd = 0;
    TKeyTable Table;
    TTermEncoding Encoding = TTermEncoding::Cp437;
    std::int64_t EscapeWaitMs = 10;
    std::string Pending;          // bytes read and not yet decoded
    std::int64_t LastByteMs = 0;  // on the program clock, when Pending last grew
    std::deque<TKey> Queue;       // whole keys not yet taken
    std::uint8_t SecondCode = 0;  // of the extended key GetKey gave the 0 of
    bool SecondCodeDue = false;
    // Standard input ended or failed (the terminal is gone). Called on every
    // read that finds it so; the shell leaves from here. Without it, or when
    // it returns, ReadKey gives Ctrl+Space (code 0) after a short pause.
    void (*OnLost)() = nullptr;
    // Ctrl+L: the reader asks for the picture again. Taken here for every
    // loop; the key is not queued.
    std::function<void()> OnRedraw;
    // Called about every TickMs of the program clock while a loop waits for
    // a key or looks whether one is there: what goes on by itself between
    // keys (the next track when one ends) is seen to from here.
    std::function<void()> OnTick;
    static constexpr int TickMs = 250;
    // A reader who sends nothing for IdleLimitMs (0: no limit) ends: OnIdle
    // (true) is called, from which the shell leaves. IdleGraceMs before it
    // OnIdle (false) warns; the first byte after the warning calls
    // OnIdleOver before its key is queued.
    std::int64_t IdleLimitMs = 0;
    std::int64_t IdleGraceMs = 60000;
    std::function<void(bool end)> OnIdle;
    std::function<void()> OnIdleOver;

    explicit TKeySource(TTermWaits& waits, int fd = 0) : Waits(&waits), Fd(fd) {}

    // Keys of $TERM's entry, the escape wait from ESCDELAY and the speed of
    // the line on fd.
    static TKeySource ForTerminal(TTermWaits& waits, int fd = 0);

    // Starts the idle count (from now) with the limit given.
    void SetIdleLimit(std::int64_t ms);
    // A whole key is queued: reads what is there without waiting.
    bool KeyWaiting();
    // Waits up to timeoutMs on the program clock (negative: no limit) for a
    // whole key; true when one is queued.
    bool WaitKey(int timeoutMs);
    // A whole key is queued; no system call.
    bool HasKey() const { return !Queue.empty(); }
    // The next key, waiting as long as it takes.
    TKey ReadKey();
    // The first queued key; only after KeyWaiting, WaitKey or HasKey said one is there.
    TKey TakeKey();
    // Takes the first queued key when wanted says so; every other key stays queued.
    bool TakeKeyIf(bool (*wanted)(const TKey&), TKey& key);
    // The PC-style codes: an extended key as 0, then its scan code on the next call.
    std::uint8_t GetKey();

private:
    bool Lost = false;
    std::int64_t LastTickMs = 0;

    // OnTick, when TickMs have passed since the last call.
    void Tick();

    std::int64_t IdleSinceMs = 0;  // on the program clock: the last byte, or the start of the count
    bool IdleWarned = false;

    // The warning or the end, when the time for it has come.
    void CheckIdle();
    // Milliseconds until CheckIdle has something to do (negative: never).
    int UntilIdleStep() const;

    // One read of what standard input holds; false when it has ended or failed.
    bool ReadAvailable();
    // ReadAvailable, and at the end or a failure OnLost and a short pause.
    bool ReadSome();
    // Decodes Pending into whole keys as far as the time allows, with the
    // bytes already waiting read first when a sequence is unfinished.
    void Decode();
    // Decodes Pending while whole keys come of it; untimed, an unfinished
    // sequence waits as if its last byte had just come.
    void DecodeWhole(bool timed);
    void Queued(const TKey& key);
    // How long the next wait may last so that an unfinished sequence is
    // decoded when the escape wait runs out, and the tick comes on time.
    int WaitFor(int timeoutMs) const;
};
