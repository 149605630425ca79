// Checks for the format of the texts: code page 437 plain text,
// LF line ends, no tabs, colour changes only as pipe codes |00 to |15,
// at most 78 bytes per line with the colour codes counted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace texts {

// Longest line, in bytes, colour codes included. The reader cuts every line
// to its window's width less the scroll bar column (78 in an article
// window, 79 in the editorial and about windows) before it interprets the
// colour codes, so the three bytes of each "|NN" take room from the text:
// a longer line loses its last visible characters on screen, however
// narrow it looks once the codes are gone. The smaller window sets the
// limit for every text.
inline constexpr std::size_t kMaxLength = 78;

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

// All format problems of one text.
std::vector<Problem> CheckText(const std::string& bytes);

}  // namespace texts
