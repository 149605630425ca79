// The pack reader fed arbitrary bytes as a zip, within small bounds: it
// lists within them, names hold no control bytes, and a member's size,
// width and rows stay what the canvas can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "render/art_canvas.h"
#include "render/art_pack.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TPackLimits limits;
    limits.FileMax = 1 << 20;
    limits.TotalMax = 4 << 20;
    limits.EntriesMax = 200;
    const TArtPack p = ReadArchiveBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.zip", limits);
    FUZZ_CHECK(p.Entries.size() <= limits.EntriesMax);
    FUZZ_CHECK(p.Description.size() <= PackDescriptionMax);
    for (const TArtEntry& e : p.Entries) {
        for (const char c : e.Name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127);
        FUZZ_CHECK(!e.Drawable || e.Size <= limits.FileMax);
        FUZZ_CHECK(e.Width >= 1 && e.Width <= SauceWidthMax);
        FUZZ_CHECK(static_cast<std::size_t>(e.Rows) * e.Width <= CanvasCellsMax);
    }
    return 0;
}
