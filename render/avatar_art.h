// Avatar level 0 turned into ANSI for the art canvas: ^L clears the screen
// (attribute 3), ^Y repeats a character a counted number of times, and ^V
// leads the commands: ^A sets the attribute (blink cleared), ^B turns blink
// on, ^C ^D ^E ^F move up, down, left and right, ^G clears to the line's
// end, ^H moves to a row and column. Other text stays as it is.
#pragma once

#include <string>
#include <string_view>

std::string AvatarToAnsi(std::string_view art);
