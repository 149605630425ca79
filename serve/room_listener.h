// What the reading rooms share about listening: the "[ADDR:]PORT" of their
// switches, the listening socket, and a file limit raised for many readers.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads "PORT", "ADDR:PORT" or "[V6]:PORT" (ADDR a name or an IPv4
// address); address is set only when the text names one. False when the
// text is none of these or the port is above 65535.
bool ReadListenAddress(const std::string& text, std::string& address, std::uint16_t& port);

// A whole number from low to high, the text being that number and nothing
// else: the counts and times of the rooms' switches.
bool ReadCount(const std::string& text, long low, long high, long& value);

// The rooms' switches are read in any letter case.
std::string LowerSwitch(std::string s);

// Whether the command line holds the switch name (lower case).
bool SwitchGiven(int argc, char** argv, const std::string& name);

// A switch taking a count for a field of a room's options.
template <class Options>
struct TCountSwitch {
    const char* Name;
    long Low;
    long High;
    int Options::*Field;
};

enum class TSwitchRead { NotThis, Read, Bad };

// When name is one of switches: reads its value, args[i + 1], into the
// field and steps i past it; a missing or bad value is Bad, with error set.
template <class Options, std::size_t N>
TSwitchRead ReadCountSwitch(const TCountSwitch<Options> (&switches)[N], const std::string& name,
                     const std::vector<std::string>& args, std::size_t& i, Options& options, std::string& error) {
    for (const TCountSwitch<Options>& s : switches) {
        if (name != s.Name) continue;
        long value = 0;
        const bool hasValue = i + 1 < args.size() && !args[i + 1].starts_with("-");
        if (!hasValue || !ReadCount(args[i + 1], s.Low, s.High, value)) {
            error = std::string(s.Name) + " takes a number from " + std::to_string(s.Low) + " to " +
                    std::to_string(s.High);
            return TSwitchRead::Bad;
        }
        options.*s.Field = static_cast<int>(value);
        ++i;
        return TSwitchRead::Read;
    }
    return TSwitchRead::NotThis;
}

// A socket listening on address and port (0: any free one); nullopt with
// the reason in error when it cannot be had.
std::optional<boost::asio::ip::tcp::acceptor> Listen(boost::asio::io_context& io, const std::string& address,
                                                     std::uint16_t port, std::string& error);

// "HOST:PORT" of a listening socket, an IPv6 host in brackets.
std::string ListenPlace(const boost::asio::ip::tcp::acceptor& acceptor);

// The soft limit of open files up to the hard one: every reader holds a
// socket and a pty.
void RaiseFileLimit();
