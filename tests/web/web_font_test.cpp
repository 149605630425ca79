// The page's font has a glyph for every character code page 437 art uses:
// each byte's character as the output layer sends it, control-range
// pictures included. Read from the font itself with fc-query.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "term/cp437.h"

namespace {

// fc-query's charset: hexadecimal code points and ranges, "20-7e a0".
std::vector<std::pair<char32_t, char32_t>> FontCharset(const std::string& font, std::string& error) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    const std::string command = "fc-query --format='%{charset}' '" + font + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return error = "fc-query did not run", ranges;
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    if (pclose(pipe) != 0) return error = "fc-query: " + text, ranges;
    std::istringstream in(text);
    for (std::string item; in >> item;) {
        const auto dash = item.find('-');
        const char32_t from = static_cast<char32_t>(std::stoul(item.substr(0, dash), nullptr, 16));
        const char32_t to =
            dash == std::string::npos ? from : static_cast<char32_t>(std::stoul(item.substr(dash + 1), nullptr, 16));
        ranges.emplace_back(from, to);
    }
    return ranges;
}

TEST(PageFont, HasEveryCodePage437Glyph) {
    std::string error;
    const auto ranges = FontCharset(VESK_PAGE_FONT, error);
    if (error.find("not found") != std::string::npos) GTEST_SKIP() << "fc-query is missing";
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(ranges.empty());
    std::string missing;
    for (int c = 1; c < 256; ++c) {
        const char32_t glyph = Cp437CellGlyph(static_cast<unsigned char>(c));
        bool found = glyph == U' ';
        for (const auto& [from, to] : ranges) found = found || (glyph >= from && glyph <= to);
        if (!found) missing += " " + std::to_string(c);
    }
    EXPECT_TRUE(missing.empty()) << "no glyph for the code page 437 bytes" << missing;
}

}  // namespace
