// The text helpers on arbitrary texts. Input: width, fill character, the
// lengths of the first two texts, then the texts (the third takes the rest,
// each cut to 255 characters as every text value is).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "text/text_helpers.h"

namespace {

TText Take(const std::uint8_t*& p, const std::uint8_t* end, std::size_t n) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
    const TText t(std::string_view(reinterpret_cast<const char*>(p), n));
    p += n;
    return t;
}

void CheckPadding(const TText& s, std::uint8_t width, unsigned char fill) {
    const std::size_t kept = std::min<std::size_t>(s.Length(), width);
    const TText right = PadRight(s, width, fill);
    FUZZ_CHECK(right.Length() == width);
    FUZZ_CHECK(right.Sub(1, kept) == s.Sub(1, kept));
    FUZZ_CHECK(right.Sub(kept + 1, width) == RepeatChar(fill, static_cast<std::uint8_t>(width - kept)));

    const TText left = PadLeft(s, width, fill);
    FUZZ_CHECK(left.Length() == width);
    FUZZ_CHECK(left.Sub(width - kept + 1, kept) == s.Sub(1, kept));

    const TText centre = PadCenter(s, width, fill);
    FUZZ_CHECK(centre.Length() == width);
    const std::size_t before = (width - kept) / 2;
    FUZZ_CHECK(centre.Sub(before + 1, kept) == s.Sub(1, kept));
}

void CheckPipes(const TText& s, std::uint8_t width) {
    const std::uint8_t visible = VisibleLength(s);
    FUZZ_CHECK(visible <= s.Length());
    FUZZ_CHECK((s.Length() - visible) % 3 == 0);
    FUZZ_CHECK(PipeWidth(s, width) == static_cast<std::uint8_t>(width + s.Length() - visible));
}

void CheckNumbers(const TText& s, const std::uint8_t* raw, std::size_t rawSize) {
    const std::int32_t v = TextToInt(s);
    FUZZ_CHECK(TextToInt(IntToText(v)) == v);
    FUZZ_CHECK(IntToTwo(v).Length() == 2);
    std::uint32_t bits = 0;
    std::memcpy(&bits, raw, std::min(rawSize, sizeof bits));
    const auto n = static_cast<std::int32_t>(bits);
    FUZZ_CHECK(TextToInt(IntToText(n)) == n);
}

void CheckSearch(const TText& s, const TText& sought, const TText& replacement) {
    const std::int32_t p = PosNoCase(sought, s);
    if (p != 0)
        FUZZ_CHECK(UpperStr(s.Sub(static_cast<std::size_t>(p), sought.Length())) == UpperStr(sought));
    else if (!sought.Empty())
        FUZZ_CHECK(UpperStr(s).View().find(UpperStr(sought).View()) == std::string_view::npos);
    const TText r = ReplaceNoCase(s, sought, replacement);
    if (PosNoCase(sought, replacement) != 0)
        FUZZ_CHECK(r == s);
    else
        FUZZ_CHECK(PosNoCase(sought, r) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t width = data[0];
    const unsigned char fill = data[1];
    const std::uint8_t* p = data + 4;
    const std::uint8_t* end = data + size;
    const TText a = Take(p, end, data[2]);
    const TText b = Take(p, end, data[3]);
    const TText c = Take(p, end, TText::Capacity);

    FUZZ_CHECK(UpperStr(a).Length() == a.Length());
    FUZZ_CHECK(LowerStr(a).Length() == a.Length());
    FUZZ_CHECK(UpperStr(LowerStr(a)) == UpperStr(a));
    FUZZ_CHECK(RepeatChar(fill, width).Length() == width);
    CheckPadding(a, width, fill);
    CheckPipes(a, width);
    CheckNumbers(a, data + 4, size - 4);
    CheckSearch(a, b, c);
    const TText slashed = AddSlash(a);
    FUZZ_CHECK(slashed.Length() == 255 || slashed.At(slashed.Length()) == '/');
    FileExists(a);
    return 0;
}
