#include "widgets/text_search.h"

#include <algorithm>

#include "text/text_helpers.h"

void FoldLine(std::string_view line, TFoldedLine& out) {
    out.Text.resize(line.size());
    out.Index.resize(line.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '|' && i + 2 < line.size()) {
            i += 2;
            continue;
        }
        out.Text[n] = static_cast<char>(UpperChar(static_cast<unsigned char>(line[i])));
        out.Index[n++] = static_cast<std::int32_t>(i);
    }
    out.Text.resize(n);
    out.Index.resize(n);
}

std::string FoldWord(const TText& word) {
    TFoldedLine folded;
    FoldLine(word.View(), folded);
    return folded.Text;
}

namespace {

// The folded text alone, for the scan: most lines hold no match, and need no
// index.
void FoldText(std::string_view line, std::string& out) {
    out.resize(line.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '|' && i + 2 < line.size()) {
            i += 2;
            continue;
        }
        out[n++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);  // UpperChar, inline here
    }
    out.resize(n);
}

}  // namespace

void FindInLine(std::string_view line, std::int32_t lineIndex, std::string_view folded, TFoldedLine& scratch,
                std::vector<TTextMatch>& out) {
    if (folded.empty() || line.size() < folded.size()) return;
    FoldText(line, scratch.Text);
    std::size_t at = std::string_view(scratch.Text).find(folded);
    if (at == std::string_view::npos) return;
    // Without a colour code the folded line is the line, index for index.
    if (line.find('|') == std::string_view::npos) {
        for (; at != std::string_view::npos; at = std::string_view(scratch.Text).find(folded, at + 1)) {
            const auto start = static_cast<std::int32_t>(at);
            out.push_back({lineIndex, start, start + static_cast<std::int32_t>(folded.size())});
        }
        return;
    }
    FoldLine(line, scratch);
    const std::string_view text(scratch.Text);
    for (; at != std::string_view::npos; at = text.find(folded, at + 1)) {
        const std::size_t last = at + folded.size() - 1;
        out.push_back({lineIndex, scratch.Index[at], scratch.Index[last] + 1});
    }
}

std::vector<TTextMatch> FindAll(const std::vector<std::string>& lines, const TText& word) {
    std::vector<TTextMatch> matches;
    const std::string folded = FoldWord(word);
    TFoldedLine scratch;
    for (std::size_t i = 0; i < lines.size(); ++i)
        FindInLine(lines[i], static_cast<std::int32_t>(i), folded, scratch, matches);
    return matches;
}

std::vector<TMatchCell> MatchCells(std::string_view line, const TTextMatch& match, std::size_t from,
                                   std::size_t shown) {
    std::vector<TMatchCell> cells;
    const auto start = static_cast<std::size_t>(match.Start);
    const auto end = std::min(static_cast<std::size_t>(match.End), line.size());
    std::int32_t column = 0;  // visible characters drawn before index i
    std::size_t word = 0;     // visible characters of the match before index i
    for (std::size_t i = 0; i < end; ++i) {
        if (line[i] == '|' && i + 2 < line.size()) {
            i += 2;
            continue;
        }
        const bool drawn = i >= from && i < from + shown;
        if (i >= start) {
            if (drawn) cells.push_back({column, word});
            ++word;
        }
        if (drawn) ++column;
    }
    return cells;
}

void TPagerSearch::Prepare(const std::vector<std::string>& lines, const TText& word) {
    if (Prepared && word == Word) return;
    Prepared = true;
    Word = word;
    Matches = FindAll(lines, word);
    Current.reset();
}

bool TPagerSearch::FirstFrom(std::int32_t from) {
    Wrapped = TSearchWrap::None;
    const auto it = std::lower_bound(Matches.begin(), Matches.end(), from,
                                     [](const TTextMatch& m, std::int32_t line) { return m.Line < line; });
    if (it == Matches.end()) {
        Current.reset();
        return false;
    }
    Current = static_cast<std::size_t>(it - Matches.begin());
    return true;
}

bool TPagerSearch::Step(bool forward, std::int32_t top) {
    Wrapped = TSearchWrap::None;
    if (Matches.empty()) {
        Current.reset();
        return false;
    }
    const std::size_t count = Matches.size();
    std::size_t next;
    if (Current) {
        next = forward ? *Current + 1 : *Current + count - 1;
        if (forward && next == count) Wrapped = TSearchWrap::ToTop;
        if (!forward && *Current == 0) Wrapped = TSearchWrap::ToBottom;
        next %= count;
    } else {
        // The first match at or below the top line, or the last one above it.
        const auto it = std::lower_bound(Matches.begin(), Matches.end(), top,
                                         [](const TTextMatch& m, std::int32_t line) { return m.Line < line; });
        next = static_cast<std::size_t>(it - Matches.begin());
        if (forward && next == count) {
            next = 0;
            Wrapped = TSearchWrap::ToTop;
        } else if (!forward && next == 0) {
            next = count - 1;
            Wrapped = TSearchWrap::ToBottom;
        } else if (!forward) {
            --next;
        }
    }
    Current = next;
    return true;
}

std::pair<std::size_t, std::size_t> TPagerSearch::OnLine(std::int32_t line) const {
    const auto range = std::equal_range(Matches.begin(), Matches.end(), TTextMatch{line, 0, 0},
                                        [](const TTextMatch& a, const TTextMatch& b) { return a.Line < b.Line; });
    return {static_cast<std::size_t>(range.first - Matches.begin()),
            static_cast<std::size_t>(range.second - Matches.begin())};
}

TText TPagerSearch::Status() const {
    if (!Current) return "not found";
    TText status = TText("match ") + IntToText(static_cast<std::int32_t>(*Current + 1)) + TText(" of ") +
                   IntToText(static_cast<std::int32_t>(Matches.size()));
    if (Wrapped == TSearchWrap::ToTop) status = status + TText(", from the top");
    if (Wrapped == TSearchWrap::ToBottom) status = status + TText(", from the bottom");
    return status;
}
