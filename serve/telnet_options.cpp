#include "serve/telnet_options.h"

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
    int TTelnetOptions::*Field;
};

constexpr TCountSwitch CountSwitches[] = {
    {"--telnet-callers", 1, 100000, &TTelnetOptions::MaxCallers},
    {"--telnet-per-address", 1, 100000, &TTelnetOptions::MaxPerAddress},
    {"--telnet-idle", 10, 86400, &TTelnetOptions::IdleSeconds},
    {"--telnet-time", 10, 86400, &TTelnetOptions::TimeSeconds},
};

}  // namespace

bool TelnetRoomRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (Lower(argv[i]) == "--telnet") return true;
    return false;
}

std::optional<TTelnetOptions> ParseTelnetOptions(const std::vector<std::string>& args, std::string& error) {
    TTelnetOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name = Lower(args[i]);
        const bool hasValue = i + 1 < args.size() && !args[i + 1].starts_with("-");
        if (name == "--telnet") {
            if (hasValue && !ReadListenAddress(args[++i], options.Address, options.Port)) {
                error = "--telnet takes [ADDR:]PORT, not " + args[i];
                return std::nullopt;
            }
            continue;
        }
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
    return options;
}
