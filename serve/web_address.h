// Who a web reader is, as the room counts them, and which host names the
// room answers to.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An address as text, or nothing when it is none ("::ffff:a.b.c.d" reads
// as the IPv4 address it maps).
std::optional<boost::asio::ip::address> ParseAddress(std::string_view text);

// The address a reader is counted under: an IPv4 address as it is, an IPv6
// address by its /64 prefix ("2001:db8:1:2::/64"), which one subscriber
// usually holds whole.
std::string AddressKey(const boost::asio::ip::address& address);

// The reader's address in an X-Forwarded-For header: its last entry, the
// one the proxy in front wrote; nothing when that is not an address.
std::optional<boost::asio::ip::address> ForwardedAddress(std::string_view header);

// The host name of a Host header, lower case, without its port and the
// brackets of an IPv6 address; nothing when it is malformed.
std::optional<std::string> HostName(std::string_view header);

// A request may be answered when its Host names this room: an address
// literal, a loopback name, or one of the names given (lower case).
// Anything else is a page of another name that resolves here (DNS
// rebinding).
bool HostAllowed(std::string_view header, const std::vector<std::string>& names);
