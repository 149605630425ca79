// The key decoder over arbitrary bytes. Input: flags (bit 0: typed as
// UTF-8; bit 1: the escape wait is over), then the bytes. Every decode
// takes at least one byte and no more than there are, "need more" comes
// only while the wait lasts, and decoding from the start to the end takes
// every byte. The key source over the same bytes on standard input ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "term/key_decoder.h"
#include "term/key_source.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void CheckDecoder(std::string_view bytes, bool utf8, bool waitOver) {
    const TKeyTable table;
    const TDecodeTime time{waitOver ? 10 : 0, 10};
    const TTermEncoding encoding = utf8 ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
    while (!bytes.empty()) {
        const TDecoded d = DecodeKey(table, bytes, time, encoding);
        if (d.Status == TDecodeStatus::NeedMore) {
            FUZZ_CHECK(!waitOver);
            // Once quiet past the wait, the same bytes always decide.
            const TDecoded later = DecodeKey(table, bytes, {10, 10}, encoding);
            FUZZ_CHECK(later.Status != TDecodeStatus::NeedMore);
            FUZZ_CHECK(later.Used >= 1 && later.Used <= bytes.size());
            bytes.remove_prefix(later.Used);
            continue;
        }
        FUZZ_CHECK(d.Used >= 1 && d.Used <= bytes.size());
        bytes.remove_prefix(d.Used);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const bool waitOver = (data[0] & 2) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckDecoder(bytes, utf8, waitOver);

    const int keysFd = KeysFromBytes(data + 1, size - 1);
    TTermWaits waits;
    TKeySource keys(waits, keysFd);
    keys.Encoding = utf8 ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
    keys.EscapeWaitMs = 0;
    keys.OnLost = ThrowInputEnded;
    std::size_t taken = 0;
    try {
        for (;;) {
            keys.ReadKey();
            FUZZ_CHECK(++taken <= bytes.size());
        }
    } catch (const TInputEnded&) {
        FUZZ_CHECK(keys.Pending.empty());
    }
    close(keysFd);
    return 0;
}
