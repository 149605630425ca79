// The ArtWorx reader: 80 columns, palette colours on every cell it reads.
#include "render/adf_art.h"
#include "tests/fuzz/grid_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TArtGrid g = ReadAdf(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckGrid(g);
    FUZZ_CHECK(g.Width == AdfWidth);
    for (const TGridCell& c : g.Cells) FUZZ_CHECK(c.Fg != NoRgb || (c.Ch == ' ' && c.Attr == 7));
    return 0;
}
