// The part of a text line that a row of a window shows, with columns
// counted as the row draws them: a colour code takes none.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/text_value.h"

// Whether a colour code starts at index i: a "|" that takes no column
// together with the two characters after it, as the text helpers measure.
bool PipeCodeAt(std::string_view line, std::size_t i);
// The columns the line takes when drawn.
std::size_t VisibleWidth(std::string_view line);
// The columns drawn before stored index i.
std::size_t VisibleColumnOf(std::string_view line, std::size_t i);
// The index of the character drawn in column `column` (0-based), or the
// line's length when the line is narrower.
std::size_t IndexOfColumn(std::string_view line, std::size_t column);
// What a row shows of the line from column `from` (0-based), at most
// `columns` wide: first the colour codes before `from` that decide the
// colour there (the last foreground and the last background code, in
// their order), then the characters of those columns with their codes,
// and the codes after them up to the next character not shown, which
// colour what the row is padded with.
TText VisiblePart(std::string_view line, std::size_t from, std::size_t columns);
