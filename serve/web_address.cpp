/*
 * Brings addresses and header values into the one form in which the rooms count and compare them.
 * ParseAddress does the groundwork for ForwardedAddress, HostName and HostAllowed. Malformed text
 * gives nothing instead of a guess, and HostAllowed takes nothing as a refusal.
 */
#include "serve/web_address.h"

#include <algorithm>
#include <cctype>

namespace asio = boost::asio;

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsLoopbackName(const std::string& name) {
    // The dot in ".localhost" matters: "a.localhost" passes, "mylocalhost" does not.
    return name == "localhost" || name.ends_with(".localhost") || name == "localhost.localdomain";
}

bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::optional<asio::ip::address> ParseAddress(std::string_view text) {
    boost::system::error_code ec;
    const asio::ip::address parsed = asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (parsed.is_v6() && parsed.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, parsed.to_v6());
    return parsed;
}

std::string AddressKey(const asio::ip::address& address) {
    if (address.is_v4()) return address.to_string();
    const asio::ip::address_v6 v6 = address.to_v6();
    // A mapped address has its IPv4 part in the last four bytes, which the /64 cut below would
    // clear: all IPv4 callers would then share one key.
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
    // Keeps the first 8 of the 16 bytes, so addresses that differ only in the second half get the
    // same key. Rebuilding from the bytes also drops any scope id.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

std::optional<asio::ip::address> ForwardedAddress(std::string_view header) {
    // Earlier entries can be written by the client itself, so only what follows the last comma is
    // read.
    const std::size_t comma = header.rfind(',');
    return ParseAddress(Trim(comma == std::string_view::npos ? header : header.substr(comma + 1)));
}

std::optional<std::string> HostName(std::string_view header) {
    header = Trim(header);
    std::string_view name = header;
    std::string_view port;
    if (header.starts_with('[')) {
        const std::size_t close = header.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        name = header.substr(1, close - 1);
        if (close + 1 < header.size()) {
            if (header[close + 1] != ':') return std::nullopt;
            port = header.substr(close + 2);
        }
        if (!ParseAddress(name)) return std::nullopt;
    } else if (const std::size_t colon = header.find(':'); colon != std::string_view::npos) {
        name = header.substr(0, colon);
        port = header.substr(colon + 1);
    }
    // A bracketed name has passed ParseAddress and may hold colons; any other is checked character
    // by character. The port may be empty: "example.net:" is accepted.
    if (name.empty() || (!header.starts_with('[') && !std::all_of(name.begin(), name.end(), NameChar)) ||
        !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // "Example.NET." and "example.net" name the same host, so the root dot goes.
    if (lower.ends_with('.')) lower.pop_back();
    return lower;
}

bool HostAllowed(std::string_view header, const std::vector<std::string>& names) {
    const std::optional<std::string> name = HostName(header);
    if (!name) return false;
    if (ParseAddress(*name) || IsLoopbackName(*name)) return true;
    // An exact comparison: the names must already be in the form HostName returns.
    return std::find(names.begin(), names.end(), *name) != names.end();
}
