// The titles tracker modules keep in their headers, for the track line.
#include <gtest/gtest.h>

#include <string>

#include "shell/module_title.h"
#include "tests/support/module_maker.h"

// Puts together small byte images of five module formats and checks the title ModuleTitle takes
// from each. The last three cases cover a header cut short, bytes of no known format, and an
// escape byte inside a title, which comes back as a space.
TEST(ModuleTitle, FromEachFormatsHeader) {
    const auto at = [](std::size_t offset, const std::string& mark, std::size_t size) {
        std::string b(size, '\0');
        // Overwrites as many zero bytes as the mark is long, so the buffer keeps its size: "SCRM"
        // at 44 fills bytes 44 to 47.
        b.replace(offset, mark.size(), mark);
        return b;
    };
    std::string xm = at(0, "Extended Module: tide chart\x1a", 400);
    std::string it = at(0, "IMPMlow water", 400);
    std::string s3m = at(44, "SCRM", 400);
    s3m.replace(0, 10, "dock night");
    // The literal is split because b is a hex digit: unsplit, the escape would run on into "buoy".
    std::string mtm = at(0, "MTM\x10" "buoy", 400);
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Title;
    } cases[] = {
        {"mod", MakeMod("  harbour tune  ", 4, 6), "harbour tune"},
        {"xm", xm, "tide chart"},
        {"it", it, "low water"},
        {"s3m", s3m, "dock night"},
        {"mtm", mtm, "buoy"},
        {"short", "IMPM", ""},
        {"junk", std::string(2000, 'j'), ""},
        {"control bytes", MakeMod("a\x1b[2Jb", 4, 6), "a [2Jb"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModuleTitle(c.Bytes), c.Title) << c.Name;
}
