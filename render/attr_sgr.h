// The escape sequence that sets a PC attribute on an ANSI art canvas, for
// the formats that name colours by attribute and are drawn as ANSI.
#pragma once

#include <cstdint>
#include <string>

// "\e[0;...m": bold for a bright foreground, 5 for bit 7, then both colours.
std::string AttrSgr(std::uint8_t attr);
