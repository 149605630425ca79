// One caller of the telnet room, or the one caller of a door: the caller's
// link (a socket, or standard input and output), a telnet link over it
// where it carries telnet, and a vesk process on a pseudo-terminal of its
// own in a private directory that goes when the call ends.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serve/count_slot.h"
#include "serve/session_process.h"
#include "serve/telnet_link.h"

// How one call runs.
struct TCallSetup {
    std::string Caller;        // who calls, for the log (an address, or a node and a name)
    bool Telnet = true;        // the link carries telnet
    bool Negotiate = true;     // the room asks its questions before the session starts
    bool HangUp = true;        // the call closes the connection itself at the end (a door leaves it to the board)
    int IdleSeconds = 900;     // without a key for this long the call ends, warned first; 0: never
    int TimeSeconds = 3600;    // the call ends after this long, warned first
    std::string DirPrefix = "vesk-telnet.";
    std::vector<std::string> Switches;        // more switches for the session (a door's --ascii)
    std::optional<TCallerTerminal> Terminal;  // fixed by a door; otherwise from the negotiation
    std::string TimeUpNotice = "Time is up: the call ends here.";
    std::string SessionMark = "VESK_SERVED=telnet";
};

enum class TCallEnd { CallerLeft, SessionEnded, Idle, TimeUp, NotReading, Broken, RoomStopping };

class TTelnetCall : public std::enable_shared_from_this<TTelnetCall> {
public:
    boost::asio::io_context& Io;
    TCallSetup Setup;
    // Held for the call's whole life: the room's counts.
    std::optional<TCountSlot> Slot;
    boost::asio::posix::stream_descriptor In;
    boost::asio::posix::stream_descriptor Out;
    boost::asio::posix::stream_descriptor Pty;
    std::optional<TTelnetLink> Link;
    TSessionProcess Process;
    // Called once, when the call is over.
    void (*OnOver)(TTelnetCall*, void*) = nullptr;
    void* OnOverData = nullptr;

    // in and out are the caller's link (the same socket twice, duplicated);
    // the call owns them.
    TTelnetCall(boost::asio::io_context& io, TCallSetup setup, int in, int out);
    ~TTelnetCall();

    void Start();
    // The caller's window, from outside the telnet link (a door on a terminal).
    void Resize(TWindowSize size);
    // Ends the call now; the room's stop ends the processes itself.
    void Stop();

private:
    enum class TPhase { Negotiating, Running, Leaving, Flushing, Draining, Over };
    TPhase Phase = TPhase::Negotiating;
    TCallEnd Reason = TCallEnd::CallerLeft;
    std::chrono::steady_clock::time_point Began;
    std::chrono::steady_clock::time_point LastTelnet;
    unsigned TelnetSeen = 0;
    TWindowSize Size;
    TCallerTerminal Terminal;
    std::array<char, 16384> InBuffer{};
    std::array<char, 16384> PtyBuffer{};
    std::string Early;       // keys typed before the session started
    std::string Queued;      // bytes for the caller not yet handed to a write
    std::string Sending;     // the write under way
    std::string KeysOut;     // keys on their way to the session
    bool PtyPaused = false;
    bool Warned = false;
    std::string Notice;
    boost::asio::steady_timer SettleTimer;
    boost::asio::steady_timer IdleTimer;
    boost::asio::steady_timer TimeTimer;
    boost::asio::steady_timer StallTimer;
    boost::asio::steady_timer LeaveTimer;
    boost::asio::steady_timer ReapTimer;
    std::chrono::steady_clock::time_point ReapDeadline;

    void ReadIn();
    void TakeIn(std::size_t n);
    void CheckSettled();
    void Launch();
    void ReadPty();
    void Send(std::string_view bytes);
    void WriteOut();
    void Wrote();
    void ToSession(std::string keys);
    void ApplySize();
    void ArmIdle();
    void ArmTime();
    void Warn(const std::string& text);
    void End(TCallEnd reason);
    void SessionGone();
    void Finish();
    void Over();
    void ReapLater();
    void PollReap();
};

// The text of the log line for a call that ends: the caller, the terminal
// type and encoding, the window, how long it lasted and why it ended.
std::string CallLogLine(const std::string& caller, const TCallerTerminal& terminal, TWindowSize size, long seconds,
                        TCallEnd reason);
