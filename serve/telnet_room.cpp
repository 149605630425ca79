/*
 * Runs the telnet room on one Asio loop. A socket is accepted by TListener or inherited from
 * systemd or inetd, and StartCall turns it into a TTelnetCall with its own pair of descriptors.
 * TTelnetRoom is the state they share: the counts that Full checks, the set of live calls and the
 * loop itself. A stop signal closes the listener, stops the live calls, ends their processes and
 * only then stops the loop.
 */
#include "serve/telnet_room.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "serve/room_listener.h"
#include "serve/session_process.h"
#include "serve/telnet_call.h"
#include "serve/telnet_options.h"
#include "serve/web_address.h"
#include "term/term_guard.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using TErrorCode = boost::system::error_code;

namespace {

constexpr auto AcceptRetry = std::chrono::milliseconds(50);
constexpr char FullText[] = "full, try later\r\n";
// The descriptor systemd passes its first socket on.
constexpr int ListenFdsStart = 3;

struct TTelnetRoom {
    TTelnetOptions Options;
    std::vector<std::string> IssueSwitches;  // every caller's session shows the room's issue source
    int Calls = 0;
    std::map<std::string, int> CallsFrom;
    std::set<TTelnetCall*> Live;
    // Declared last so that it is destroyed first: handlers still pending go with it, and the
    // calls they hold are released while the counts and Live still exist. One thread runs the
    // loop, so nothing here is locked.
    asio::io_context Io{1};

    // The count is taken before the new call is added: with MaxPerAddress at 4, four calls are let
    // in and the fifth finds 4 >= 4. A group with no entry has no calls yet.
    bool Full(const std::string& group) const {
        const auto from = CallsFrom.find(group);
        return Calls >= Options.MaxCallers || (from != CallsFrom.end() && from->second >= Options.MaxPerAddress);
    }
};

// Live holds bare pointers, so a finished call has to be erased here, or StopRoom would reach
// through a dangling one. The room arrives as the untyped pointer set in OnOverData.
void CallOver(TTelnetCall* call, void* room) { static_cast<TTelnetRoom*>(room)->Live.erase(call); }

// A call on a connected socket: the call reads and writes its own copies.
void StartCall(TTelnetRoom& room, int fd, const asio::ip::address& peer) {
    TCallSetup setup;
    setup.Caller = peer.to_string();
    setup.IdleSeconds = room.Options.IdleSeconds;
    setup.TimeSeconds = room.Options.TimeSeconds;
    setup.Switches = room.IssueSwitches;
    // Reading and writing get a descriptor each, so each can be closed on its own. If dup fails,
    // no call exists yet to own fd, and it must be closed here or it leaks.
    const int out = dup(fd);
    if (out < 0) return static_cast<void>(close(fd));
    auto call = std::make_shared<TTelnetCall>(room.Io, setup, fd, out);
    // The key has to be made by AddressKey, as in Admit; with another form, Full would look up a
    // group that nobody is counted under.
    call->Slot.emplace(room.Calls, room.CallsFrom, AddressKey(peer));
    call->OnOver = CallOver;
    call->OnOverData = &room;
    // Registered, with OnOver set, before Start: a call that ended while starting would otherwise
    // leave its pointer behind in Live.
    room.Live.insert(call.get());
    call->Start();
}

class TListener : public std::enable_shared_from_this<TListener> {
public:
    TTelnetRoom& Room;
    tcp::acceptor Acceptor;
    asio::steady_timer Retry;

    TListener(TTelnetRoom& room, tcp::acceptor acceptor)
        : Room(room), Acceptor(std::move(acceptor)), Retry(room.Io) {}

    void Accept() {
        // The handler's copy of self keeps the listener alive while an accept or a retry is
        // pending.
        Acceptor.async_accept([self = shared_from_this()](TErrorCode ec, tcp::socket socket) {
            // Closing the acceptor ends the pending accept with this error; returning without a
            // new accept ends the chain.
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors, most likely: take a breath, then go on.
                self->Retry.expires_after(AcceptRetry);
                self->Retry.async_wait([self](TErrorCode) { self->Accept(); });
                return;
            }
            self->Admit(std::move(socket));
            self->Accept();
        });
    }

    void Admit(tcp::socket socket) {
        TErrorCode ec;
        const tcp::endpoint peer = socket.remote_endpoint(ec);
        // The caller may have hung up between the accept and this point; the socket is then
        // dropped without a message.
        if (ec) return;
        if (Room.Full(AddressKey(peer.address()))) {
            // Non-blocking, so that a caller who does not read cannot hold up the loop for
            // everyone else. The notice is best effort: its error is ignored, and the size less
            // one leaves out the closing NUL.
            socket.non_blocking(true, ec);
            socket.send(asio::buffer(FullText, sizeof FullText - 1), 0, ec);
            std::fprintf(stderr, "vesk: call from %s refused: full\n", peer.address().to_string().c_str());
            return;  // the socket closes as it goes
        }
        // After release the socket object no longer closes the descriptor; StartCall owns it from
        // here on.
        StartCall(Room, socket.release(), peer.address());
    }
};

// A TCP socket handed over by systemd or inetd: listening, or one caller's.
enum class THanded { None, Listening, Connected };

// A terminal, a pipe or a file on standard input fails getsockname and gives None, as do Unix and
// datagram sockets. SO_ACCEPTCONN then tells a listening socket from a caller's connection.
THanded HandedSocket(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return THanded::None;
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return THanded::None;
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM) return THanded::None;
    int listening = 0;
    socklen_t flagLength = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0) return THanded::None;
    return listening != 0 ? THanded::Listening : THanded::Connected;
}

// systemd's socket (LISTEN_FDS for this very process), else standard input
// when inetd made it a socket; -1 when the room must listen itself.
int HandedDescriptor() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    // The variables may be inherited from a parent that was the one meant, so LISTEN_PID must
    // match this process. They are cleared so that child processes do not inherit them. Only the
    // first descriptor is used, even when more are passed.
    if (pid != nullptr && fds != nullptr && std::atol(pid) == getpid() && std::atoi(fds) >= 1) {
        unsetenv("LISTEN_PID");
        unsetenv("LISTEN_FDS");
        unsetenv("LISTEN_FDNAMES");
        return ListenFdsStart;
    }
    return HandedSocket(STDIN_FILENO) != THanded::None ? STDIN_FILENO : -1;
}

asio::ip::address PeerOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    tcp::endpoint peer;
    // The endpoint must be given the length the kernel reported, which differs between IPv4 and
    // IPv6, before its bytes are copied in.
    peer.resize(length);
    std::memcpy(peer.data(), &address, length);
    return peer.address();
}

std::optional<tcp::acceptor> TakeListener(TTelnetRoom& room, int handed, std::string& error) {
    if (handed < 0) return Listen(room.Io, room.Options.Address, room.Options.Port, error);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(handed, reinterpret_cast<sockaddr*>(&address), &length);
    tcp::acceptor acceptor(room.Io);
    TErrorCode ec;
    // The handed socket is already bound and listening, so it is only adopted. Asio has to be told
    // the protocol, hence the look at the address family above.
    acceptor.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), handed, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    return acceptor;
}

void StopRoom(TTelnetRoom& room) {
    std::vector<TSessionProcess*> processes;
    // Works on a copy because stopping a call can lead to CallOver, which erases from Live and
    // would break a loop over the set itself.
    const std::vector<TTelnetCall*> live(room.Live.begin(), room.Live.end());
    for (TTelnetCall* call : live) processes.push_back(&call->Process);
    for (TTelnetCall* call : live) call->Stop();
    // All calls are told to stop before their processes are ended together in one batch.
    EndSessionProcesses(processes);
    room.Io.stop();
}

}  // namespace

int TelnetRoomMain(int argc, char** argv, std::vector<std::string> issueSwitches) {
    // The room is a server: the terminal it was started from stays as it was.
    TermGuardRestore();
    std::string error;
    const std::optional<TTelnetOptions> options =
        ParseTelnetOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "vesk: %s\n", error.c_str());
        return 2;
    }
    // Writing to a caller who has gone then fails with EPIPE instead of killing the room and every
    // other call with it.
    signal(SIGPIPE, SIG_IGN);
    RaiseFileLimit();
    TTelnetRoom room;
    room.Options = *options;
    room.IssueSwitches = std::move(issueSwitches);
    // Set up before any call starts: from here on a signal is held for the async_wait below
    // instead of ending the process at once.
    asio::signal_set stop(room.Io, SIGINT, SIGTERM, SIGHUP);
    const int handed = HandedDescriptor();
    if (handed >= 0 && HandedSocket(handed) == THanded::Connected) {
        // inetd, or systemd with Accept=yes: this one caller, then the end.
        StartCall(room, handed, PeerOf(handed));
        stop.async_wait([&room](TErrorCode, int) { StopRoom(room); });
        room.Io.run();
        return 0;
    }
    std::optional<tcp::acceptor> acceptor = TakeListener(room, handed, error);
    if (!acceptor) {
        std::fprintf(stderr, "vesk: cannot listen on %s port %u: %s\n", room.Options.Address.c_str(),
                     room.Options.Port, error.c_str());
        return 1;
    }
    std::printf("vesk: telnet room at %s\n", ListenPlace(*acceptor).c_str());
    std::fflush(stdout);
    auto listener = std::make_shared<TListener>(room, std::move(*acceptor));
    listener->Accept();
    stop.async_wait([&room, listener](TErrorCode, int) {
        TErrorCode ignored;
        // Closed first, so that no new call gets in while StopRoom ends the others.
        listener->Acceptor.close(ignored);
        StopRoom(room);
    });
    room.Io.run();
    return 0;
}
