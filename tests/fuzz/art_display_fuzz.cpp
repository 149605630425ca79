// The art display reading an arbitrary file while arbitrary keys arrive.
// Input: flags (bit 0: keys typed as UTF-8), key count k, start speed
// (signed byte), k key bytes, the second command-line argument (what "/"
// reads: the bytes before a NUL, at most 15) and one byte after it, then the
// file. Pauses are skipped, not slept.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/art_display.h"
#include "text/text_helpers.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void NoPause(TTerminal&, std::uint16_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool utf8Keys = (data[0] & 1) != 0;
    const std::size_t keyCount = std::min<std::size_t>(data[1], size - 3);
    const auto speed = static_cast<std::int8_t>(data[2]);
    const std::uint8_t* keys = data + 3;
    const std::uint8_t* rest = keys + keyCount;
    const std::size_t restSize = size - 3 - keyCount;
    const std::size_t argLen = std::min<std::size_t>(std::find(rest, rest + restSize, 0) - rest, 15);
    static std::string arg;
    arg.assign(reinterpret_cast<const char*>(rest), argLen);
    const std::size_t skip = std::min(argLen + 1, restSize);

    // Keys wait in a pipe whose writer stays open: once they are taken, no
    // further key is ever ready, as on a terminal nobody types on.
    int fds[2];
    FUZZ_CHECK(pipe(fds) == 0);
    FUZZ_CHECK(write(fds[1], keys, keyCount) == static_cast<ssize_t>(keyCount));
    TTerminal term;
    OpenTerminal(term, fds[0]);
    term.ArtSlashSpeed = TextToInt(TText(arg));
    term.Keyboard->Encoding = utf8Keys ? TTermEncoding::Utf8 : TTermEncoding::Cp437;

    const int art = MemoryFile(rest + skip, restSize - skip);
    FUZZ_CHECK(art >= 0);
    {
        TArtDisplay d(term);
        d.Pause = NoPause;
        RunArtDisplay(d, TText(FdPath(art)), speed);
        FUZZ_CHECK(d.File == -1);
        FUZZ_CHECK(d.HeldCount <= 2);
        FUZZ_CHECK(d.Position <= std::max<std::uint16_t>(d.Count, 1));
    }
    FUZZ_CHECK(ConCol(term) >= 1 && ConCol(term) <= 80);
    FUZZ_CHECK(ConRow(term) >= 1 && ConRow(term) <= 25);
    close(art);
    close(fds[0]);
    close(fds[1]);
    close(fds[1]);
    return 0;
}
