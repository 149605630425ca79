/*
 * Builds the web room's settings from the command line, starting from the defaults. Addresses and
 * host names are normalised through web_address as they are read, because the room later compares
 * them as plain strings. The first bad value ends the pass with a reason in error.
 */
#include "serve/web_options.h"

#include "serve/web_address.h"


#include "serve/room_listener.h"

namespace {

constexpr TCountSwitch<TWebOptions> CountSwitches[] = {
    {"--web-readers", 1, 100000, &TWebOptions::MaxReaders},
    {"--web-per-address", 1, 100000, &TWebOptions::MaxPerAddress},
    {"--web-idle", 10, 86400, &TWebOptions::IdleSeconds},
    {"--web-resume", 0, 3600, &TWebOptions::ResumeSeconds},
};

}  // namespace

bool WebRoomRequested(int argc, char** argv) { return SwitchGiven(argc, argv, "--web"); }

std::optional<TWebOptions> ParseWebOptions(const std::vector<std::string>& args, std::string& error) {
    TWebOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name = LowerSwitch(args[i]);
        const bool hasValue = i + 1 < args.size() && !args[i + 1].starts_with("-");
        if (name == "--web") {
            // A bare "--web" is enough to run on the default address and port.
            if (hasValue && !ReadListenAddress(args[++i], options.Address, options.Port)) {
                error = "--web takes [ADDR:]PORT, not " + args[i];
                return std::nullopt;
            }
        } else if (name == "--web-proxy") {
            const auto proxy = hasValue ? ParseAddress(args[i + 1]) : std::nullopt;
            if (!proxy) {
                error = "--web-proxy takes the proxy's address, such as 127.0.0.1";
                return std::nullopt;
            }
            // Stored as the parsed address prints, not as typed, because the room looks for a peer
            // by comparing this text with the peer's own to_string.
            options.Proxies.push_back(proxy->to_string());
            ++i;
        } else if (name == "--web-host") {
            const auto host = hasValue ? HostName(args[i + 1]) : std::nullopt;
            // HostName would quietly drop a port, so the colon is looked for in the raw argument:
            // "mag.example.net:80" is refused.
            if (!host || args[i + 1].find(':') != std::string::npos) {
                error = "--web-host takes a host name without a port, such as mag.example.net";
                return std::nullopt;
            }
            options.Hosts.push_back(*host);
            ++i;
        } else if (name == "--web-origin") {
            if (!hasValue) {
                error = "--web-origin takes an origin such as https://mag.example.net";
                return std::nullopt;
            }
            // Matched whole against the lower-cased Origin header, so scheme and any port count,
            // and a trailing slash would keep it from matching.
            options.Origins.push_back(LowerSwitch(args[++i]));
        } else if (ReadCountSwitch(CountSwitches, name, args, i, options, error) == TSwitchRead::Bad) {
            return std::nullopt;
        }
    }
    return options;
}
