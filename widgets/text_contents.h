// A text's contents: the headings its sections start with, found in the
// lines the way the texts mark them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_lines.h"

struct THeading {
    std::int32_t Line;
    std::string Text;  // as shown: colour codes left out, blanks trimmed
};

// The text's first line that shows anything (its title), then every line
// that comes after a blank line (or first) and is followed by a rule: a line
// of at least ten "-", "=" or box-drawing rule characters and nothing else.
// The lines must be indexed to the end.
std::vector<THeading> FindHeadings(const TTextLines& lines);

// Which heading the line belongs to: the last one at or above it (0 above
// the first).
std::size_t HeadingAt(const std::vector<THeading>& headings, std::int32_t line);
