// The Tundra reader fed any commands behind its header: moves anywhere,
// colours of any value, commands cut short.
#include "render/tundra_art.h"
#include "tests/fuzz/grid_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = std::string("\x18TUNDRA24", 9) + std::string(reinterpret_cast<const char*>(data), size);
    const TArtGrid g = ReadTundra(bytes);
    CheckGrid(g);
    FUZZ_CHECK(g.Width == TundraWidth);
    return 0;
}
