/*
 * Builds the telnet room's settings in one pass over the arguments, starting from the defaults in
 * TTelnetOptions. The address switch is read here, and the numeric ones go through the
 * CountSwitches table. The first bad value ends the pass, so a caller gets complete options or
 * none.
 */
#include "serve/telnet_options.h"


#include "serve/room_listener.h"

namespace {

constexpr TCountSwitch<TTelnetOptions> CountSwitches[] = {
    {"--telnet-callers", 1, 100000, &TTelnetOptions::MaxCallers},
    {"--telnet-per-address", 1, 100000, &TTelnetOptions::MaxPerAddress},
    {"--telnet-idle", 10, 86400, &TTelnetOptions::IdleSeconds},
    {"--telnet-time", 10, 86400, &TTelnetOptions::TimeSeconds},
};

}  // namespace

bool TelnetRoomRequested(int argc, char** argv) { return SwitchGiven(argc, argv, "--telnet"); }

std::optional<TTelnetOptions> ParseTelnetOptions(const std::vector<std::string>& args, std::string& error) {
    TTelnetOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name = LowerSwitch(args[i]);
        // An argument that begins with "-" is the next switch, not a value: "--telnet
        // --telnet-idle 60" keeps the default address and port.
        const bool hasValue = i + 1 < args.size() && !args[i + 1].starts_with("-");
        if (name == "--telnet") {
            if (hasValue && !ReadListenAddress(args[++i], options.Address, options.Port)) {
                error = "--telnet takes [ADDR:]PORT, not " + args[i];
                return std::nullopt;
            }
            continue;
        }
        // Only Bad ends the pass; an argument that matches nothing here is skipped.
        if (ReadCountSwitch(CountSwitches, name, args, i, options, error) == TSwitchRead::Bad) return std::nullopt;
    }
    return options;
}
