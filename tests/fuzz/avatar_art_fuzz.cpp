// Avatar codes as ANSI: a run repeats at most 255 times, commands cut
// short end the text, and the canvas takes what comes out.
#include "render/art_canvas.h"
#include "render/avatar_art.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string ansi = AvatarToAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(ansi.size() <= size * 128);
    TArtCanvas canvas(80);
    canvas.Feed(ansi);
    FUZZ_CHECK(canvas.Cells.size() <= CanvasCellsMax);
    return 0;
}
