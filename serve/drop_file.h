// The drop file a bulletin board writes for a door: DOOR32.SYS (eleven
// lines) or DOOR.SYS (31 lines, or 52 in its newer form), read strictly: a
// file that is cut short or holds a value out of place is refused with the
// line and what is wrong, never half used.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TDoorLink {
    Local,   // standard input and output (DOOR32.SYS comm type 0, DOOR.SYS)
    Serial,  // a serial port (DOOR32.SYS comm type 1)
    Telnet,  // a telnet socket the board hands over (DOOR32.SYS comm type 2)
};

struct TDropFile {
    std::string Kind;  // "DOOR32.SYS" or "DOOR.SYS"
    TDoorLink Link = TDoorLink::Local;
    int Socket = -1;   // the telnet socket's descriptor
    std::string Caller;
    int SecondsLeft = 0;
    bool Ascii = false;  // the caller's emulation is plain ASCII
    int Node = 0;
};

// Reads the text of a drop file; on a fault, nullopt and error as
// "line N: what".
std::optional<TDropFile> ParseDropFile(std::string_view text, std::string& error);
