// Checks for the format of an issue's texts: code page 437 plain text,
// LF line ends, no tabs, colour changes only as pipe codes |00 to |15,
// no line wider than its window shows, and no line of a paragraph that
// ends well short of its window although the next word would have fitted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace texts {

// How many columns short of its window a line of a paragraph may end when
// the next line's first word would have fitted after it.
inline constexpr std::size_t kSlack = 8;

// One problem found in a text: 1-based line number and a description.
struct Problem {
    std::size_t line;
    std::string what;
};

// Splits a file's bytes into lines at LF. A final LF does not start
// another line. CR bytes are kept (and reported by CheckText).
std::vector<std::string> SplitLines(const std::string& bytes);

// Visible width of a line: every byte counts one column except the three
// bytes of a colour code "|NN" with NN from 00 to 15.
std::size_t VisibleWidth(const std::string& line);

// Line without its colour codes.
std::string StripCodes(const std::string& line);

// True when the line holds a "|" that is not the start of a colour code
// |00 to |15.
bool HasBadPipe(const std::string& line);

// True when bytes holds a well-formed UTF-8 multi-byte sequence, which
// means the text was saved as UTF-8 instead of code page 437.
bool HasUtf8Sequence(const std::string& bytes);

// All format problems of one text shown in a window of `columns` columns
// (its width less the scroll bar). The viewer draws a line's columns, so
// its colour codes take no room.
std::vector<Problem> CheckText(const std::string& bytes, std::size_t columns);

// A line that ends short: more than kSlack columns short of its window
// while the first word of the line after it, in the same paragraph, would
// have fitted after one blank. Lines of one paragraph are prose lines that
// follow each other (no blank line, no indent, the next no list item) or
// a list item's lines hanging under its text. Headings (the title, the
// byline under it, a line above a rule), rules and an interview's speaker
// labels ("|14dravik:|07 ...") start lines of their own.
struct ShortLine {
    std::size_t line;  // 1-based
    std::size_t gap;   // columns left at its end
    std::string word;  // the next line's first word
};
std::vector<ShortLine> ShortLines(const std::vector<std::string>& lines, std::size_t columns);

}  // namespace texts
