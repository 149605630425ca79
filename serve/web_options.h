// The switches of the web reading room (vesk --web [ADDR:]PORT ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TWebOptions {
    std::string Address = "127.0.0.1";  // loopback unless told otherwise
    std::uint16_t Port = 8080;          // 0: any free port (the one taken is printed)
    int MaxReaders = 200;               // sessions at once, in all
    int MaxPerAddress = 4;              // sessions at once from one address
    int IdleSeconds = 900;              // a session without a key for this long ends
    int ResumeSeconds = 60;             // a session whose link dropped waits this long for its page (0: not at all)
    std::vector<std::string> Origins;   // pages elsewhere allowed to open sessions
    std::vector<std::string> Proxies;   // peers whose X-Forwarded-For names the reader
    std::vector<std::string> Hosts;     // host names the room answers to, besides addresses and localhost
};

// True when the command line asks for the web reading room ("--web" in any
// letter case).
bool WebRoomRequested(int argc, char** argv);

// Reads "--web [ADDR:]PORT", "--web-readers N", "--web-per-address N",
// "--web-idle SECONDS", "--web-resume SECONDS", and any number of "--web-origin ORIGIN",
// "--web-proxy ADDRESS" and "--web-host NAME"; other arguments are left
// alone. ADDR may be a name, an IPv4 address or a bracketed IPv6 one.
// Proxy addresses are kept in the form the room prints them, names in
// lower case. On a bad value, error holds the reason.
std::optional<TWebOptions> ParseWebOptions(const std::vector<std::string>& args, std::string& error);
