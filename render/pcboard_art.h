// PCBoard colour codes turned into ANSI for the art canvas: "@X" and two
// hexadecimal digits (background with bit 3 for blink, then foreground)
// set the attribute; "@CLS@" clears the screen. Other text stays as it is.
#pragma once

#include <string>
#include <string_view>

std::string PcBoardToAnsi(std::string_view art);
