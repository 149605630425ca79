// The binary-text reader at the widths a record can give: every pair is a
// cell, row after row.
#include "render/bin_art.h"
#include "tests/fuzz/grid_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int width = 2 * data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TArtGrid g = ReadBinArt(bytes, width == 0 ? BinDefaultWidth : width, (data[0] & 1) != 0);
    CheckGrid(g);
    for (std::size_t i = 0; i < g.Cells.size() && i < bytes.size() / 2; ++i)
        FUZZ_CHECK(g.Cells[i].Ch == static_cast<unsigned char>(bytes[2 * i]));
    return 0;
}
