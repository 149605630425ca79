// PCBoard codes as ANSI: the text grows by a bounded factor, and the
// canvas takes what comes out.
#include "render/art_canvas.h"
#include "render/pcboard_art.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string ansi = PcBoardToAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    // "@Xnn" (4 bytes) becomes at most 15, "@CLS@" 4.
    FUZZ_CHECK(ansi.size() <= size * 4);
    TArtCanvas canvas(80);
    canvas.Feed(ansi);
    FUZZ_CHECK(canvas.Cells.size() <= CanvasCellsMax);
    return 0;
}
