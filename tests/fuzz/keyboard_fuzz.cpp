// The keyboard decoder over arbitrary input bytes. Input: flags (bit 0:
// typed as UTF-8; bit 1: the end of input is reported and reads go on, as
// when no handler ends the program), then the bytes standard input holds.
// Every byte is taken within a bounded number of keys and the key queue and
// the byte ring stay inside their arrays.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "term/m_Input.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

int Losses = 0;

void CountLoss() { ++Losses; }

void CheckIndexes(const TInput& in) {
    const auto ring = static_cast<std::int32_t>(sizeof in.RawBuf);
    const auto queue = static_cast<std::int32_t>(sizeof in.KeyQueue);
    FUZZ_CHECK(in.RawCount >= 0 && in.RawCount <= ring);
    FUZZ_CHECK(in.RawHead >= 0 && in.RawHead < ring);
    FUZZ_CHECK(in.RawTail >= 0 && in.RawTail < ring);
    FUZZ_CHECK(in.KeyIn >= 0 && in.KeyIn < queue);
    FUZZ_CHECK(in.KeyOut >= 0 && in.KeyOut < queue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const bool readOn = (data[0] & 2) != 0;
    const std::size_t bytes = size - 1;
    StdinFromBytes(data + 1, bytes);
    Losses = 0;
    InputLostHandler = readOn ? CountLoss : ThrowInputEnded;
    TermEncoding = utf8 ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
    TInput in;
    TermEncoding = TTermEncoding::Cp437;
    // No byte gives more than two keys, and the end of input one 0 more.
    const std::size_t keyLimit = 2 * bytes + 2;
    std::size_t keys = 0;
    try {
        for (;;) {
            const bool queueEmpty = in.KeyIn == in.KeyOut;
            const bool allRead = in.RawCount == 0 && lseek(0, 0, SEEK_CUR) == static_cast<off_t>(bytes);
            if (queueEmpty && (allRead || Losses > 0)) break;
            in.GetKey();
            ++keys;
            FUZZ_CHECK(keys <= keyLimit);
            CheckIndexes(in);
        }
    } catch (const TInputEnded&) {
        CheckIndexes(in);
    }
    InputLostHandler = nullptr;
    return 0;
}
