// The telnet room: "vesk --telnet [ADDR:]PORT" serves the magazine to BBS
// clients and telnet clients, one vesk process on a pseudo-terminal of its
// own per caller. Started by systemd with its socket, or by inetd with the
// caller's connection on standard input, it takes what it is given.
#pragma once

#include <string>
#include <vector>

// Runs the room until SIGINT, SIGTERM or SIGHUP; returns the exit status
// (2 for a bad switch, 1 when the address cannot be taken). issueSwitches:
// what every caller's session is started with to show the same issue
// source as the room (none for the issues built in).
int TelnetRoomMain(int argc, char** argv, std::vector<std::string> issueSwitches);
