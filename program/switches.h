// The program's command-line switches as a table: the help text printed on
// a non-terminal is made from it, so it lists every switch the program reads.
#pragma once

#include <span>
#include <string>

struct TSwitch {
    const char* Name;      // "--issue"
    const char* Argument;  // "DIR", or "" for none
    const char* Help;      // one sentence, without its full stop
};

// Every switch, in the order the help text lists them.
std::span<const TSwitch> ProgramSwitches();

// The GNU-style usage text of the program called program, which shows the
// issue called title: the usage lines, one line a switch with its help
// beside it, and where to read more.
std::string UsageText(const std::string& program, const std::string& title);

// "PROGRAM VERSION", a line.
std::string VersionText(const std::string& program, const std::string& version);

// Whether s (already in lower case) asks for the help text or the version.
bool IsHelpSwitch(const std::string& s);
bool IsVersionSwitch(const std::string& s);
