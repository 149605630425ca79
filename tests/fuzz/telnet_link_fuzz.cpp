// The telnet room's input path over arbitrary bytes: the link taken apart
// by libtelnet, in reads of the sizes the first byte picks. Keys never
// outgrow what came in (CR NUL and CR LF shrink to one byte), a window size
// is always within the clamps, the names taken are plain, and what goes
// out to the caller stays bounded by what came.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "serve/telnet_link.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] % 64;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TTelnetLink link(true);
    link.Out.clear();
    std::size_t taken = 0;
    while (!bytes.empty()) {
        const std::string_view part = bytes.substr(0, step);
        link.Receive(part);
        bytes.remove_prefix(part.size());
        taken += part.size();
        FUZZ_CHECK(link.Keys.size() <= taken);
        // Every command is answered at most once, in a few bytes.
        FUZZ_CHECK(link.Out.size() <= 8 * taken + 64);
    }
    if (link.Size) {
        FUZZ_CHECK(link.Size->Cols >= 20 && link.Size->Cols <= 400);
        FUZZ_CHECK(link.Size->Rows >= 5 && link.Size->Rows <= 200);
    }
    for (const char c : link.TermType)
        FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || std::string_view("._+-").find(c) != std::string_view::npos);
    for (const char c : link.Lang)
        FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || std::string_view("._@-").find(c) != std::string_view::npos);
    // What goes back out has every IAC doubled.
    link.Out.clear();
    link.Send(link.Keys);
    std::size_t iacs = 0;
    for (const char c : link.Keys) iacs += c == '\xff';
    std::size_t outIacs = 0;
    for (const char c : link.Out) outIacs += c == '\xff';
    FUZZ_CHECK(outIacs == 2 * iacs);
    return 0;
}
