// The pipe and MCI code writer with arbitrary text. Input: column, row,
// attribute, pipe mark, then the text. The pause codes read their key from
// /dev/zero, which gives zeros without end; the delay codes are made
// into plain text first, since they only sleep. The writer leaves cursor and
// attribute as it found them.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "render/pipe_writer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// "DE", "DM" and "DS" after a pipe mark only wait; a lower-case "d" is no code.
void DropDelays(TText& s, unsigned char mark) {
    for (std::size_t i = 0; i + 1 < s.Length(); ++i)
        if (s[i] == mark && s[i + 1] == 'D') s[i + 1] = 'd';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static const int zeros = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(zeros >= 0);
    TTerminal term;
    OpenTerminal(term, zeros);
    term.Screen->PipeMark = data[3];
    TText s(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
    DropDelays(s, term.Screen->PipeMark);

    const std::uint8_t col = ConCol(term);
    const std::uint8_t row = ConRow(term);
    const std::uint8_t attr = ConGetAttr(term);
    ConWritePiped(term, data[0], data[1], data[2], s);
    FUZZ_CHECK(ConCol(term) == col && ConRow(term) == row);
    FUZZ_CHECK(ConGetAttr(term) == attr);
    return 0;
}
