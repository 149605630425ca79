// The escape interpreter fed arbitrary bytes: the cursor stays on the screen
// after every byte and the parameter text never outgrows its bound.
#include <cstddef>
#include <cstdint>

#include "render/ansi_interp.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TTerminal term;
    OpenTerminal(term, 0);
    TAnsiState st(*term.Screen);
    AnsiReset(st);
    for (std::size_t i = 0; i < size; ++i) {
        AnsiFeedChar(st, data[i]);
        FUZZ_CHECK(ConCol(term) >= 1 && ConCol(term) <= 80);
        FUZZ_CHECK(ConRow(term) >= 1 && ConRow(term) <= 25);
        FUZZ_CHECK(st.Parser.Params.size() <= CsiParamsLimit);
        FUZZ_CHECK(st.Parser.Mode != TEscMode::Text || st.Parser.Params.empty());
    }
    return 0;
}
