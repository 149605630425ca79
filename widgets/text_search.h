// Searching a text's lines as a pager does: the matches of a word, or of a
// pattern (an ECMAScript regular expression), letter case and pipe colour
// codes ignored, found from the top down only as far as a step needs, and
// steps forward and back through them with wrap-around. No drawing: the
// viewer draws what this finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_lines.h"
#include "text/text_value.h"

// One match: the line, and the characters of the line it covers, counted as
// stored (colour codes included), Start inclusive, End exclusive.
struct TTextMatch {
    std::int32_t Line = 0;
    std::int32_t Start = 0;
    std::int32_t End = 0;

    friend bool operator==(const TTextMatch&, const TTextMatch&) = default;
};

// A line as the reader sees it: colour codes left out, a to z in capitals,
// and for each character kept its index in the stored line. A "|" with two
// characters after it is a code and takes them with it, as the viewer draws.
struct TFoldedLine {
    std::string Text;
    std::vector<std::int32_t> Index;
};
void FoldLine(std::string_view line, TFoldedLine& out);

// The word as it is matched: folded the same way, so that a word typed with
// a colour code in it still finds the plain text.
std::string FoldWord(const TText& word);

// Every match of the folded word in the line, overlapping ones too, in order.
void FindInLine(std::string_view line, std::int32_t lineIndex, std::string_view folded, TFoldedLine& scratch,
                std::vector<TTextMatch>& out);

// Which cells of a drawn row a match covers: offsets from the window's first
// column, for a row drawn from column `from` of the line with at most
// `shown` columns. Codes take no cell; characters outside the shown part
// are left out. The i-th entry is the match's i-th visible character.
struct TMatchCell {
    std::int32_t Column;    // 0-based within the window
    std::size_t WordIndex;  // which character of the folded word it shows
};
std::vector<TMatchCell> MatchCells(std::string_view line, const TTextMatch& match, std::size_t from, std::size_t shown);

// Every match of the pattern in the line, folded as a word's line is, in
// order; empty matches are none. Only the first PatternLineLimit
// characters of a longer line are looked at, which keeps the matcher's
// depth bounded.
inline constexpr std::size_t PatternLineLimit = 4096;
void FindPatternInLine(std::string_view line, std::int32_t lineIndex, const std::regex& pattern,
                       TFoldedLine& scratch, std::vector<TTextMatch>& out);

// What is wrong with a pattern the matcher refused, in its own words and
// without their tail: "mismatched '(' and ')'".
TText PatternFault(const std::regex_error& error);

enum class TSearchWrap : std::uint8_t { None, ToTop, ToBottom };

// The matches of one word over one text, and which of them the reader is
// on. Lines are looked at from the top in order, so the matches found so
// far are every match above the first line not yet looked at: a match's
// number is known as soon as it is found, the total once the scan is done.
class TPagerSearch {
public:
    TText Word;  // as typed; Matches belong to it
    bool Pattern = false;  // Word is a pattern
    std::string Folded;
    std::optional<std::regex> Regex;  // the pattern, once it compiled
    TText Fault;                      // why the pattern did not compile
    std::vector<TTextMatch> Matches;  // every match on the lines looked at
    std::size_t Scanned = 0;          // lines looked at, from the top
    bool Done = true;                 // every line looked at
    std::optional<std::size_t> Current;
    TSearchWrap Wrapped = TSearchWrap::None;  // how the last step went round an end
    bool Prepared = false;                    // Matches belong to Word

    // Starts over for word (a pattern when pattern); nothing is redone when
    // both are the same. A pattern that does not compile finds nothing and
    // says why in Fault.
    void Prepare(const TText& word, bool pattern = false);
    // Looks at lines until lines [0, count) are covered, Matches holds at
    // least `matches` entries, `bytes` of text have been looked at, or the
    // text ends, whichever comes first.
    void Scan(TTextLines& lines, std::size_t count, std::size_t matches, std::size_t bytes);
    void ScanTo(TTextLines& lines, std::size_t count);
    void ScanAll(TTextLines& lines);
    // The first match on line `from` or below, without wrapping.
    bool FirstFrom(TTextLines& lines, std::int32_t from);
    // The match after (forward) or before the current one; with none current,
    // the first at or below line `top`, or the last above it. Goes round at
    // either end and says which in Wrapped.
    bool Step(TTextLines& lines, bool forward, std::int32_t top);
    // The matches on one line (a line looked at), as a range of Matches.
    std::pair<std::size_t, std::size_t> OnLine(std::int32_t line) const;
    // "match 3 of 17", or "match 3" while the total is not known yet, with a
    // wrap noted ("match 1 of 17, from the top"); "not found"; or for a
    // pattern that does not compile "bad pattern: " and why.
    TText Status() const;

private:
    std::size_t LowerBound(std::int32_t line) const;
    void ScanPattern(TTextLines& lines, std::size_t count, std::size_t matches, std::size_t bytes);
};
