#include "serve/telnet_call.h"

#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/write.hpp>
#include <cstdio>

#include "term/term_caps.h"

namespace asio = boost::asio;
using TErrorCode = boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {

// A client that answers nothing within this time negotiates nothing (a raw
// TCP client); one that does gets until it has been quiet for a moment with
// no answer owed, and never longer than the most.
constexpr auto RawWait = std::chrono::milliseconds(1000);
constexpr auto QuietWait = std::chrono::milliseconds(250);
constexpr auto MostWait = std::chrono::seconds(5);
constexpr auto SettlePoll = std::chrono::milliseconds(25);
// Keys typed before the session started, kept for it up to this much.
constexpr std::size_t MaxEarly = 4096;
// A write to the caller that makes no progress in this time, or this much
// waiting to go out, means the caller has stopped reading.
constexpr auto WriteStall = std::chrono::seconds(20);
constexpr std::size_t MaxQueued = 1 << 20;
// The kernel's buffer for a caller's socket: fixed, so that a caller who
// does not read holds this much and no more.
constexpr int SocketSendBuffer = 128 * 1024;
// After the last output, what the caller still sends is read and dropped
// for this long, so that closing sends no reset over the last bytes.
constexpr auto DrainTime = std::chrono::seconds(2);
constexpr auto ReapPoll = std::chrono::milliseconds(20);
constexpr int MaxWarnSeconds = 60;

bool HasTerminfoEntry(const std::string& name) { return LoadTermCaps(name.c_str()).FromEntry; }

const char* ReasonText(TCallEnd reason) {
    switch (reason) {
    case TCallEnd::CallerLeft: return "the caller left";
    case TCallEnd::SessionEnded: return "the magazine ended";
    case TCallEnd::Idle: return "no key for too long";
    case TCallEnd::TimeUp: return "time is up";
    case TCallEnd::NotReading: return "the caller does not read";
    case TCallEnd::Broken: return "the caller broke the telnet protocol";
    case TCallEnd::RoomStopping: return "the room stopped";
    }
    return "";
}

std::string Seconds(int seconds) {
    return seconds % 60 == 0 ? std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes")
                             : std::to_string(seconds) + " seconds";
}

}  // namespace

std::string CallLogLine(const std::string& caller, const TCallerTerminal& terminal, TWindowSize size, long seconds,
                        TCallEnd reason) {
    return "vesk: call from " + caller + ": terminal " + terminal.Term + (terminal.Cp437 ? " (cp437)" : "") + ", " +
           std::to_string(size.Cols) + "x" + std::to_string(size.Rows) + ", " + std::to_string(seconds) + " s, " +
           ReasonText(reason);
}

TTelnetCall::TTelnetCall(asio::io_context& io, TCallSetup setup, int in, int out)
    : Io(io), Setup(std::move(setup)), In(io, in), Out(io, out), Pty(io), SettleTimer(io), IdleTimer(io),
      TimeTimer(io), StallTimer(io), LeaveTimer(io), ReapTimer(io) {
    const int buffer = SocketSendBuffer;
    setsockopt(out, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    // Every key's answer goes out at once.
    const int noDelay = 1;
    setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (Setup.Telnet) Link.emplace(Setup.Negotiate);
}

TTelnetCall::~TTelnetCall() = default;

void TTelnetCall::Start() {
    Began = LastTelnet = Clock::now();
    ReadIn();
    ArmTime();
    if (Link) {
        Send({});
        WriteOut();
    }
    if (Setup.Negotiate && Link) return CheckSettled();
    Launch();
}

void TTelnetCall::ReadIn() {
    In.async_read_some(asio::buffer(InBuffer), [self = shared_from_this()](TErrorCode ec, std::size_t n) {
        if (self->Phase == TPhase::Over) return;
        if (ec) {
            if (self->Phase == TPhase::Draining) return self->Over();
            return self->End(TCallEnd::CallerLeft);
        }
        self->TakeIn(n);
    });
}

void TTelnetCall::TakeIn(std::size_t n) {
    if (Phase == TPhase::Draining || Phase == TPhase::Leaving || Phase == TPhase::Flushing) return ReadIn();
    std::string keys;
    if (Link) {
        Link->Receive({InBuffer.data(), n});
        if (Link->Broken) return End(TCallEnd::Broken);
        if (Link->TelnetSeen != TelnetSeen) {
            TelnetSeen = Link->TelnetSeen;
            LastTelnet = Clock::now();
        }
        keys = std::move(Link->Keys);
        Link->Keys.clear();
        if (!Link->Out.empty()) {
            Queued += Link->Out;
            Link->Out.clear();
            if (Queued.size() > MaxQueued) return End(TCallEnd::NotReading);
            WriteOut();
        }
    } else {
        keys.assign(InBuffer.data(), n);
    }
    if (Phase == TPhase::Negotiating) {
        Early.append(keys.substr(0, MaxEarly - std::min(MaxEarly, Early.size())));
        return ReadIn();
    }
    ApplySize();
    if (keys.empty()) return ReadIn();
    if (Warned) {
        // The warning covers part of the picture: the session draws it all again.
        Warned = false;
        Process.Signal(SIGWINCH);
    }
    ArmIdle();
    ToSession(std::move(keys));
}

// The next read from the caller waits until these keys are with the
// session: a caller who types faster than it reads is held back.
void TTelnetCall::ToSession(std::string keys) {
    KeysOut = std::move(keys);
    asio::async_write(Pty, asio::buffer(KeysOut), [self = shared_from_this()](TErrorCode ec, std::size_t) {
        if (ec && self->Phase == TPhase::Running) return self->SessionGone();
        self->ReadIn();
    });
}

void TTelnetCall::CheckSettled() {
    if (Phase != TPhase::Negotiating) return;
    const auto now = Clock::now();
    const bool answered = Link->Settled() || (TelnetSeen > 0 && !Link->Owed() && now - LastTelnet >= QuietWait);
    const bool silent = TelnetSeen == 0 && now - Began >= RawWait;
    if (answered || silent || now - Began >= MostWait) return Launch();
    SettleTimer.expires_after(SettlePoll);
    SettleTimer.async_wait([self = shared_from_this()](TErrorCode ec) {
        if (!ec) self->CheckSettled();
    });
}

void TTelnetCall::Launch() {
    if (Link && Link->Size) Size = *Link->Size;
    Terminal = Setup.Terminal ? *Setup.Terminal : CallerTerminal(Link ? Link->TermType : "", HasTerminfoEntry);
    std::vector<std::string> args = {"--silent", "--no-save"};
    if (Terminal.Cp437) args.push_back("--cp437");
    args.insert(args.end(), Setup.Switches.begin(), Setup.Switches.end());
    std::vector<std::string> env = {"TERM=" + Terminal.Term, "PATH=/usr/bin:/bin", Setup.SessionMark};
    if (Link && !Link->Lang.empty()) env.push_back("LANG=" + Link->Lang);
    const winsize window{static_cast<unsigned short>(Size.Rows), static_cast<unsigned short>(Size.Cols), 0, 0};
    const int master = Process.Start(SessionBase(), Setup.DirPrefix, "vesk", args, env, window);
    if (master < 0) {
        Notice = "No session could be started: try later.";
        return End(TCallEnd::SessionEnded);
    }
    Pty.assign(master);
    Phase = TPhase::Running;
    ArmIdle();
    ReadPty();
    // Typed ahead: a fresh pty's buffer takes these few bytes at once.
    if (!Early.empty() && write(master, Early.data(), Early.size()) < 0) {}  // lost with a session already gone
    Early.clear();
}

void TTelnetCall::ReadPty() {
    Pty.async_read_some(asio::buffer(PtyBuffer), [self = shared_from_this()](TErrorCode ec, std::size_t n) {
        if (ec) return self->SessionGone();
        self->Send({self->PtyBuffer.data(), n});
        if (self->Sending.empty() && self->Queued.empty())
            self->ReadPty();
        else
            self->PtyPaused = true;
        self->WriteOut();
    });
}

void TTelnetCall::Send(std::string_view bytes) {
    if (!Link) {
        Queued.append(bytes);
        return;
    }
    if (!bytes.empty()) Link->Send(bytes);
    Queued += Link->Out;
    Link->Out.clear();
}

void TTelnetCall::WriteOut() {
    if (!Sending.empty() || Queued.empty() || !Out.is_open()) return;
    Sending.swap(Queued);
    StallTimer.expires_after(WriteStall);
    StallTimer.async_wait([self = shared_from_this()](TErrorCode ec) {
        if (ec) return;
        TErrorCode ignored;
        self->Out.close(ignored);
        self->In.close(ignored);
        self->End(TCallEnd::NotReading);
        self->Over();
    });
    asio::async_write(Out, asio::buffer(Sending), [self = shared_from_this()](TErrorCode ec, std::size_t) {
        self->StallTimer.cancel();
        self->Sending.clear();
        if (ec) {
            self->Queued.clear();
            if (self->Phase == TPhase::Flushing) return self->Over();
            return self->End(TCallEnd::CallerLeft);
        }
        self->Wrote();
    });
}

void TTelnetCall::Wrote() {
    if (!Queued.empty()) return WriteOut();
    if (Phase == TPhase::Flushing) return Finish();
    if (PtyPaused && Pty.is_open()) {
        PtyPaused = false;
        ReadPty();
    }
}

void TTelnetCall::Resize(TWindowSize size) {
    if (Link) Link->Size = size;
    else Size = size;
    ApplySize();
}

void TTelnetCall::ApplySize() {
    if (Link && Link->Size) Size = *Link->Size;
    if (!Pty.is_open()) return;
    winsize now{};
    ioctl(Pty.native_handle(), TIOCGWINSZ, &now);
    if (now.ws_col == Size.Cols && now.ws_row == Size.Rows) return;
    const winsize window{static_cast<unsigned short>(Size.Rows), static_cast<unsigned short>(Size.Cols), 0, 0};
    ioctl(Pty.native_handle(), TIOCSWINSZ, &window);
}

// The warning comes a minute before the end (half the time for short
// timeouts); a key takes it back.
void TTelnetCall::ArmIdle() {
    if (Setup.IdleSeconds <= 0) return;
    const int warn = std::min(MaxWarnSeconds, Setup.IdleSeconds / 2);
    IdleTimer.expires_after(std::chrono::seconds(Setup.IdleSeconds - warn));
    IdleTimer.async_wait([self = shared_from_this(), warn](TErrorCode ec) {
        if (ec || self->Phase != TPhase::Running) return;
        self->Warn("No key for a while: this call ends in " + Seconds(warn) + " unless you press a key.");
        self->IdleTimer.expires_after(std::chrono::seconds(warn));
        self->IdleTimer.async_wait([self](TErrorCode ec) {
            if (ec) return;
            self->Notice = "No key for " + Seconds(self->Setup.IdleSeconds) + ": the call ends here.";
            self->End(TCallEnd::Idle);
        });
    });
}

void TTelnetCall::ArmTime() {
    const int warn = std::min(MaxWarnSeconds, Setup.TimeSeconds / 2);
    TimeTimer.expires_after(std::chrono::seconds(Setup.TimeSeconds - warn));
    TimeTimer.async_wait([self = shared_from_this(), warn](TErrorCode ec) {
        if (ec) return;
        if (self->Phase == TPhase::Running && warn > 0) self->Warn("This call ends in " + Seconds(warn) + ".");
        self->TimeTimer.expires_after(std::chrono::seconds(warn));
        self->TimeTimer.async_wait([self](TErrorCode ec) {
            if (ec) return;
            self->Notice = self->Setup.TimeUpNotice;
            self->End(TCallEnd::TimeUp);
        });
    });
}

// Over the bottom row of the caller's window, the cursor and colours kept
// (save and restore cursor), between two writes of the session's.
void TTelnetCall::Warn(const std::string& text) {
    Warned = true;
    Send("\x1b" "7\x1b[" + std::to_string(Size.Rows) + ";1H\x1b[0;1;37;41m\x1b[2K " + text + "\x1b" "8");
    WriteOut();
}

// The call ends once, whichever side went first. When the room ends it
// (time up, idle), the session is asked to leave and its last bytes (the
// caller's terminal given back) still go out before the notice; when the
// caller has gone, the session is hung up.
void TTelnetCall::End(TCallEnd reason) {
    if (Phase == TPhase::Leaving || Phase == TPhase::Flushing || Phase == TPhase::Draining || Phase == TPhase::Over)
        return;
    Reason = reason;
    SettleTimer.cancel();
    IdleTimer.cancel();
    TimeTimer.cancel();
    const bool callerGone = reason == TCallEnd::CallerLeft || reason == TCallEnd::NotReading ||
                            reason == TCallEnd::Broken || reason == TCallEnd::RoomStopping;
    if (callerGone) {
        TErrorCode ignored;
        Pty.close(ignored);
        Process.Signal(SIGHUP);
        ReapLater();
        Queued.clear();
        Phase = TPhase::Flushing;
        return Finish();
    }
    if (Pty.is_open() && Process.Pid > 0) {
        Phase = TPhase::Leaving;
        Process.Signal(SIGTERM);
        LeaveTimer.expires_after(ProcessLinger);
        LeaveTimer.async_wait([self = shared_from_this()](TErrorCode ec) {
            if (!ec) self->SessionGone();
        });
        return;
    }
    SessionGone();
}

// The session's side of the pty has closed (or it would not leave): what it
// wrote last is out of the pty, the notice follows, then the call closes.
void TTelnetCall::SessionGone() {
    if (Phase == TPhase::Flushing || Phase == TPhase::Draining || Phase == TPhase::Over) return;
    if (Phase == TPhase::Running) Reason = TCallEnd::SessionEnded;
    SettleTimer.cancel();
    IdleTimer.cancel();
    TimeTimer.cancel();
    LeaveTimer.cancel();
    TErrorCode ignored;
    Pty.close(ignored);
    ReapLater();
    Phase = TPhase::Flushing;
    if (!Notice.empty()) Send("\r\n" + Notice + "\r\n");
    if (Sending.empty() && Queued.empty()) return Finish();
    WriteOut();
}

void TTelnetCall::ReapLater() {
    ReapDeadline = Clock::now() + ProcessLinger;
    PollReap();
}

// Left to the process for a moment, then killed; the directory goes either way.
void TTelnetCall::PollReap() {
    if (Process.Reaped()) return Process.RemoveDir();
    if (Clock::now() >= ReapDeadline) return Process.KillNow(), Process.RemoveDir();
    ReapTimer.expires_after(ReapPoll);
    ReapTimer.async_wait([self = shared_from_this()](TErrorCode ec) {
        if (!ec) self->PollReap();
    });
}

// Everything is out: the caller's link closes. A room's call shuts its
// sending side and reads what the caller still sends for a moment first;
// a door leaves the connection to the board.
void TTelnetCall::Finish() {
    if (Phase == TPhase::Draining || Phase == TPhase::Over) return;
    StallTimer.cancel();
    // The call is over as far as the room's counts go.
    Slot.reset();
    const long seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - Began).count();
    std::fprintf(stderr, "%s\n", CallLogLine(Setup.Caller, Terminal, Size, seconds, Reason).c_str());
    if (!Setup.HangUp || !In.is_open() || !Out.is_open()) return Over();
    shutdown(Out.native_handle(), SHUT_WR);
    TErrorCode ignored;
    Out.close(ignored);
    Phase = TPhase::Draining;
    LeaveTimer.expires_after(DrainTime);
    LeaveTimer.async_wait([self = shared_from_this()](TErrorCode ec) {
        if (!ec) self->Over();
    });
}

void TTelnetCall::Over() {
    if (Phase == TPhase::Over) return;
    Phase = TPhase::Over;
    TErrorCode ignored;
    In.close(ignored);
    Out.close(ignored);
    Pty.close(ignored);
    SettleTimer.cancel();
    IdleTimer.cancel();
    TimeTimer.cancel();
    StallTimer.cancel();
    LeaveTimer.cancel();
    Slot.reset();
    if (OnOver != nullptr) OnOver(this, OnOverData);
}

void TTelnetCall::Stop() {
    End(TCallEnd::RoomStopping);
    Over();
}
