// The XBin reader fed any bytes behind a real header mark: the grid keeps
// its bounds and never holds more cells than the header promises.
#include "render/xbin_art.h"
#include "tests/fuzz/grid_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = std::string("XBIN\x1a", 5) + std::string(reinterpret_cast<const char*>(data), size);
    const TArtGrid g = ReadXBin(bytes);
    CheckGrid(g);
    if (bytes.size() >= XBinHeaderSize) FUZZ_CHECK(g.Rows <= LeWord(bytes, 7));
    return 0;
}
