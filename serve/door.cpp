/*
 * Turns the board's drop file into one call and runs it to its end. DoorMain finds and parses the
 * file, refuses a link it cannot serve, and maps the rest to a TCallSetup through DoorSetup. A
 * TTelnetCall then runs on a single io_context, which also carries the signal waits, until the
 * call reports its end through OnOver. Only then is the session's process ended. Faults found
 * before the call starts go to standard error with status 2.
 */
#include "serve/door.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "serve/drop_file.h"
#include "serve/session_process.h"
#include "serve/telnet_call.h"

namespace asio = boost::asio;

namespace {

// A drop file is a few hundred bytes; anything far larger is no drop file.
constexpr std::size_t MaxDropFile = 16384;

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The file named after "--door"; empty when none is.
std::string DropFileName(int argc, char** argv) {
    // Stops one short of the last argument so that argv[i + 1] is a real one; a trailing "--door"
    // therefore gives an empty name, which DoorMain reports.
    for (int i = 1; i + 1 < argc; ++i)
        if (Lower(argv[i]) == "--door") return argv[i + 1];
    return {};
}

bool ReadSmallFile(const std::string& name, std::string& text, std::string& error) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (text.size() > MaxDropFile) {
        error = "is too large for a drop file";
        return false;
    }
    return true;
}

bool IsSocket(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Gives nullopt when fd is no terminal, and also when the terminal reports zero columns or rows,
// so callers never pass on an empty window.
std::optional<TWindowSize> TerminalSize(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return TWindowSize{ws.ws_col, ws.ws_row};
}

// For node 3 the session's folder prefix becomes "vesk-node3.". The issue switches come first and
// "--ascii" is added after them when the drop file asks for plain ASCII.
TCallSetup DoorSetup(const TDropFile& drop, const std::vector<std::string>& issueSwitches) {
    TCallSetup setup;
    setup.Caller = "node " + std::to_string(drop.Node) + " (" + drop.Caller + ")";
    setup.Telnet = drop.Link == TDoorLink::Telnet;
    setup.Negotiate = false;
    setup.HangUp = false;
    setup.TimeSeconds = drop.SecondsLeft;
    setup.DirPrefix = "vesk-node" + std::to_string(drop.Node) + ".";
    setup.Terminal = TCallerTerminal{"ansi-bbs", true};
    setup.Switches = issueSwitches;
    if (drop.Ascii) setup.Switches.push_back("--ascii");
    setup.TimeUpNotice = "Your time is up, " + drop.Caller + ". Back to the board.";
    setup.SessionMark = "VESK_SERVED=door";
    return setup;
}

}  // namespace

bool DoorRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (Lower(argv[i]) == "--door") return true;
    return false;
}

int DoorMain(int argc, char** argv, const std::vector<std::string>& issueSwitches) {
    const std::string name = DropFileName(argc, argv);
    if (name.empty()) {
        std::fprintf(stderr, "vesk: --door takes the drop file (DOOR32.SYS or DOOR.SYS)\n");
        return 2;
    }
    std::string text, error;
    if (!ReadSmallFile(name, text, error)) {
        std::fprintf(stderr, "vesk: %s %s\n", name.c_str(), error.c_str());
        return 2;
    }
    const std::optional<TDropFile> drop = ParseDropFile(text, error);
    if (!drop) {
        std::fprintf(stderr, "vesk: %s: %s\n", name.c_str(), error.c_str());
        return 2;
    }
    if (drop->Link == TDoorLink::Serial) {
        std::fprintf(stderr, "vesk: %s: line 1: comm type 1 (a serial port) is not served; give the door standard "
                             "input and output (comm type 0) or a telnet socket (comm type 2)\n",
                     name.c_str());
        return 2;
    }
    // The descriptor number comes from a text file, so it is checked against this process's open
    // descriptors before anything is written to it.
    if (drop->Link == TDoorLink::Telnet && !IsSocket(drop->Socket)) {
        std::fprintf(stderr, "vesk: %s: line 2: descriptor %d is no open socket\n", name.c_str(), drop->Socket);
        return 2;
    }
    // Without this, writing to a caller who has hung up would kill the door by signal; now the
    // write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);
    const TCallSetup setup = DoorSetup(*drop, issueSwitches);
    // A caller with no time left gets the notice alone, and no session is started.
    if (drop->SecondsLeft == 0) {
        const std::string notice = "\r\n" + setup.TimeUpNotice + "\r\n";
        if (write(drop->Link == TDoorLink::Telnet ? drop->Socket : STDOUT_FILENO, notice.data(), notice.size()) < 0) {}
        return 0;
    }
    // Two descriptors of their own even when both name the same socket, so closing one leaves the
    // other, and the board's original, open.
    const int in = dup(drop->Link == TDoorLink::Telnet ? drop->Socket : STDIN_FILENO);
    const int out = dup(drop->Link == TDoorLink::Telnet ? drop->Socket : STDOUT_FILENO);
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "vesk: the caller's link cannot be used\n");
        return 2;
    }
    asio::io_context io{1};
    auto call = std::make_shared<TTelnetCall>(io, setup, in, out);
    const std::optional<TWindowSize> size = drop->Link == TDoorLink::Local ? TerminalSize(STDOUT_FILENO) : std::nullopt;
    if (size) call->Resize(*size);
    // On the board's terminal, its window changes are the session's.
    asio::signal_set winch(io, SIGWINCH);
    // A wait on a signal_set fires once, so the handler calls watch again to hear the next change.
    // It captures locals by reference, which holds because handlers run only inside io.run below.
    std::function<void()> watch = [&]() {
        winch.async_wait([&](boost::system::error_code ec, int) {
            if (ec) return;
            if (const auto now = TerminalSize(STDOUT_FILENO)) call->Resize(*now);
            watch();
        });
    };
    if (size) watch();
    asio::signal_set stop(io, SIGTERM, SIGHUP, SIGINT);
    stop.async_wait([&](boost::system::error_code ec, int) {
        // Asks the call to stop rather than stopping io here, so the loop can go on running until
        // OnOver fires.
        if (!ec) call->Stop();
    });
    // The lambda captures nothing; io reaches it through OnOverData. Both are set before Start so
    // that they are in place whenever the call ends.
    call->OnOver = [](TTelnetCall*, void* data) { static_cast<asio::io_context*>(data)->stop(); };
    call->OnOverData = &io;
    call->Start();
    // A pending signal wait keeps run from returning by itself; the stop made in OnOver is what
    // ends it.
    io.run();
    // The call is over; its session gets its moment to leave before the
    // door does, and the node's folder goes with it.
    EndSessionProcesses({&call->Process});
    return 0;
}
