/*
 * Helpers that turn switch text into checked values and open the listening socket. Parsing accepts
 * a text only when all of it is used, and failures come back as return values, with a reason from
 * Listen.
 */
#include "serve/room_listener.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

bool ReadListenAddress(const std::string& text, std::string& address, std::uint16_t& port) {
    std::string portText = text;
    std::string host;
    // The last colon splits host from port, so "[::1]:8080" gives host "::1" and port 8080. A text
    // with a colon but no host, such as ":80", is refused.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        if (host.empty() || host.find_first_of("[]/ ") != std::string::npos) return false;
    }
    unsigned long value = 0;
    const char* end = portText.data() + portText.size();
    const auto [p, ec] = std::from_chars(portText.data(), end, value);
    if (portText.empty() || ec != std::errc() || p != end || value > 65535) return false;
    // The outputs are written only after every check, so a refused text leaves the caller's
    // defaults alone.
    port = static_cast<std::uint16_t>(value);
    if (!host.empty()) address = host;
    return true;
}

std::string LowerSwitch(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool SwitchGiven(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i)
        if (LowerSwitch(argv[i]) == name) return true;
    return false;
}

// An out-of-range number is still stored in value, so callers should use it only when this returns
// true.
bool ReadCount(const std::string& text, long low, long high, long& value) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && p == end && value >= low && value <= high;
}

std::optional<tcp::acceptor> Listen(asio::io_context& io, const std::string& address, std::uint16_t port,
                                    std::string& error) {
    boost::system::error_code ec;
    tcp::resolver resolver(io);
    const auto found =
        resolver.resolve(address, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        error = ec ? ec.message() : "no such address";
        return std::nullopt;
    }
    tcp::acceptor acceptor(io);
    // Only the first address found is tried, even when a name resolves to several.
    const tcp::endpoint endpoint = *found.begin();
    // Each step runs only if the one before gave no error, so ec holds the first failure.
    // reuse_address must precede bind; it lets a restarted room take its port while old
    // connections linger.
    if (acceptor.open(endpoint.protocol(), ec) || acceptor.set_option(tcp::acceptor::reuse_address(true), ec) ||
        acceptor.bind(endpoint, ec) || acceptor.listen(asio::socket_base::max_listen_connections, ec)) {
        error = ec.message();
        return std::nullopt;
    }
    return acceptor;
}

// Asks the socket itself, so a room opened on port 0 shows the port the system chose.
std::string ListenPlace(const tcp::acceptor& acceptor) {
    const tcp::endpoint local = acceptor.local_endpoint();
    const std::string host =
        local.address().is_v6() ? "[" + local.address().to_string() + "]" : local.address().to_string();
    return host + ":" + std::to_string(local.port());
}

void RaiseFileLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
    // Raising the soft limit to the hard one needs no privilege; if it fails, the old limit stays.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}
