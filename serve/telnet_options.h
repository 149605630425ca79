// The switches of the telnet room (vesk --telnet [ADDR:]PORT ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TTelnetOptions {
    std::string Address = "127.0.0.1";  // loopback unless told otherwise
    std::uint16_t Port = 2323;          // 0: any free port (the one taken is printed)
    int MaxCallers = 200;               // calls at once, in all
    int MaxPerAddress = 4;              // calls at once from one address (one /64 for IPv6)
    int IdleSeconds = 900;              // a call without a key for this long ends, warned first
    int TimeSeconds = 3600;             // a call ends after this long, warned first
};

// True when the command line asks for the telnet room ("--telnet" in any
// letter case).
bool TelnetRoomRequested(int argc, char** argv);

// Reads "--telnet [[ADDR:]PORT]", "--telnet-callers N",
// "--telnet-per-address N", "--telnet-idle SECONDS" and "--telnet-time
// SECONDS"; other arguments are left alone. On a bad value, error holds
// the reason.
std::optional<TTelnetOptions> ParseTelnetOptions(const std::vector<std::string>& args, std::string& error);
