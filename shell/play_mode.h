// What plays when a track ends, as the track menu and the kept settings
// name it.
#pragma once

#include <cstdint>

// What plays when a track ends: the same one again (the module loops by
// itself), the next in the menu's order (the first after the last), or
// another one at random.
enum class TPlayMode : std::uint8_t { Repeat, Next, Shuffle };
