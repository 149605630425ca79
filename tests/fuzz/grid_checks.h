// What every cell grid a reader hands out must hold, whatever its input.
#pragma once

#include "render/art_grid.h"
#include "tests/fuzz/fuzz_support.h"

inline void CheckGrid(const TArtGrid& g) {
    FUZZ_CHECK(g.Width >= 1 && g.Width <= GridWidthMax);
    FUZZ_CHECK(g.Cells.size() == static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Rows));
    FUZZ_CHECK(g.Cells.size() <= GridCellsMax);
    for (const TGridCell& c : g.Cells) {
        FUZZ_CHECK(c.Ch < 512);
        FUZZ_CHECK((c.Fg == NoRgb) == (c.Bg == NoRgb));
        FUZZ_CHECK(c.Fg == NoRgb || c.Fg <= 0xFFFFFF);
    }
}
