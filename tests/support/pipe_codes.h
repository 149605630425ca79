// The texts colour their lines with pipe codes "|NN".
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// A text's line without its pipe colour codes.
inline std::string Plain(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '|' && i + 2 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(line[i + 2]))) {
            i += 2;
            continue;
        }
        out += line[i];
    }
    return out;
}

}  // namespace test_support
