// The description record reader fed arbitrary file bytes: the art it names
// lies within the file and ends before any 26, the fields keep their sizes,
// and a width it hands out is one a canvas can take.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "render/sauce.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const TSauce s = ReadSauce(file);
    FUZZ_CHECK(s.DataSize <= size);
    FUZZ_CHECK(file.substr(0, s.DataSize).find('\x1a') == std::string_view::npos);
    FUZZ_CHECK(s.Title.size() <= 35 && s.Author.size() <= 20 && s.Group.size() <= 20 && s.Date.size() <= 8);
    FUZZ_CHECK(s.FontName.size() <= 22);
    FUZZ_CHECK(s.Comments.size() <= 255);
    FUZZ_CHECK(s.Width() <= SauceWidthMax);
    FUZZ_CHECK(s.Present() || (s.Comments.empty() && !s.IceColours() && s.Width() == 0));
    FUZZ_CHECK(s.State != TSauceState::Damaged || !s.Problem.empty());
    return 0;
}
