// Any file under any of the art names: the format found from its record,
// marks and name, and the whole piece read into cells within bounds.
#include "render/art_format.h"
#include "tests/fuzz/grid_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const names[] = {"a.ans", "a.bin", "a.xb", "a.adf", "a.idf", "a.tnd", "a.pcb", "a.avt"};
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TSauce s = ReadSauce(file);
    const TArtFormat f = ArtFormatOf(names[data[0] % 8], file, s);
    FUZZ_CHECK(f != TArtFormat::None);
    CheckGrid(ReadArtCells(f, file, s));
    return 0;
}
