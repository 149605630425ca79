#include "serve/web_options.h"

#include "serve/web_address.h"

#include <algorithm>
#include <cctype>

#include "serve/room_listener.h"

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct TCountSwitch {
    const char* Name;
    long Low;
    long High;
    int TWebOptions::*Field;
};

constexpr TCountSwitch CountSwitches[] = {
    {"--web-readers", 1, 100000, &TWebOptions::MaxReaders},
    {"--web-per-address", 1, 100000, &TWebOptions::MaxPerAddress},
    {"--web-idle", 10, 86400, &TWebOptions::IdleSeconds},
    {"--web-resume", 0, 3600, &TWebOptions::ResumeSeconds},
};

}  // namespace

bool WebRoomRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (Lower(argv[i]) == "--web") return true;
    return false;
}

std::optional<TWebOptions> ParseWebOptions(const std::vector<std::string>& args, std::string& error) {
    TWebOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name = Lower(args[i]);
        const bool hasValue = i + 1 < args.size() && !args[i + 1].starts_with("-");
        if (name == "--web") {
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
            options.Proxies.push_back(proxy->to_string());
            ++i;
        } else if (name == "--web-host") {
            const auto host = hasValue ? HostName(args[i + 1]) : std::nullopt;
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
            options.Origins.push_back(Lower(args[++i]));
        } else {
            for (const TCountSwitch& s : CountSwitches) {
                if (name != s.Name) continue;
                long value = 0;
                if (!hasValue || !ReadCount(args[i + 1], s.Low, s.High, value)) {
                    error = std::string(s.Name) + " takes a number from " + std::to_string(s.Low) + " to " +
                            std::to_string(s.High);
                    return std::nullopt;
                }
                options.*s.Field = static_cast<int>(value);
                ++i;
            }
        }
    }
    return options;
}
