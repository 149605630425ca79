// vesk as a door of a bulletin board: "vesk --door FILE" reads the drop
// file the board wrote and runs the magazine for that one caller, on the
// telnet socket the board hands over or on standard input and output, until
// the caller leaves or the time left is up.
#pragma once

#include <string>
#include <vector>

// True when the command line asks for a door ("--door" in any letter case).
bool DoorRequested(int argc, char** argv);

// Runs the door; returns the exit status (2 for a missing, bad or cut drop
// file, with the reason on standard error). issueSwitches: what the
// caller's session is started with to show the door's issue source (none
// for the issues built in).
int DoorMain(int argc, char** argv, const std::vector<std::string>& issueSwitches);
