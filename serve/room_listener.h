// What the reading rooms share about listening: the "[ADDR:]PORT" of their
// switches, the listening socket, and a file limit raised for many readers.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <optional>
#include <string>

// Reads "PORT", "ADDR:PORT" or "[V6]:PORT" (ADDR a name or an IPv4
// address); address is set only when the text names one. False when the
// text is none of these or the port is above 65535.
bool ReadListenAddress(const std::string& text, std::string& address, std::uint16_t& port);

// A whole number from low to high, the text being that number and nothing
// else: the counts and times of the rooms' switches.
bool ReadCount(const std::string& text, long low, long high, long& value);

// A socket listening on address and port (0: any free one); nullopt with
// the reason in error when it cannot be had.
std::optional<boost::asio::ip::tcp::acceptor> Listen(boost::asio::io_context& io, const std::string& address,
                                                     std::uint16_t port, std::string& error);

// "HOST:PORT" of a listening socket, an IPv6 host in brackets.
std::string ListenPlace(const boost::asio::ip::tcp::acceptor& acceptor);

// The soft limit of open files up to the hard one: every reader holds a
// socket and a pty.
void RaiseFileLimit();
