// The iCE Draw reader fed any bytes behind its header mark: runs never
// take the grid past its cap.
#include "render/idf_art.h"
#include "tests/fuzz/grid_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = std::string("\x04" "1.4", 4) + std::string(reinterpret_cast<const char*>(data), size);
    CheckGrid(ReadIdf(bytes));
    return 0;
}
