#include "widgets/text_search.h"

#include <algorithm>
#include <cstdint>

#include "text/text_helpers.h"
#include "text/visible_part.h"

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

void FindPatternInLine(std::string_view line, std::int32_t lineIndex, const std::regex& pattern,
                       TFoldedLine& scratch, std::vector<TTextMatch>& out) {
    FoldLine(line.substr(0, PatternLineLimit), scratch);
    const std::string& text = scratch.Text;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::size_t>(it->position());
        const auto length = static_cast<std::size_t>(it->length());
        if (length == 0) continue;
        out.push_back({lineIndex, scratch.Index[at], scratch.Index[at + length - 1] + 1});
    }
}

TText PatternFault(const std::regex_error& error) {
    std::string what = error.what();
    for (const std::string_view tail : {std::string_view(" in regular expression"), std::string_view(".")})
        if (what.size() >= tail.size() && what.compare(what.size() - tail.size(), tail.size(), tail) == 0)
            what.resize(what.size() - tail.size());
    if (what.empty()) return "not a pattern";
    what[0] = static_cast<char>(LowerChar(static_cast<unsigned char>(what[0])));
    return TText(what);
}

std::vector<TMatchCell> MatchCells(std::string_view line, const TTextMatch& match, std::size_t from,
                                   std::size_t shown) {
    std::vector<TMatchCell> cells;
    const auto start = static_cast<std::size_t>(match.Start);
    const auto end = std::min(static_cast<std::size_t>(match.End), line.size());
    std::size_t column = 0;  // columns before index i
    std::size_t word = 0;    // visible characters of the match before index i
    for (std::size_t i = 0; i < end; ++i) {
        if (PipeCodeAt(line, i)) {
            i += 2;
            continue;
        }
        const bool drawn = column >= from && column < from + shown;
        if (i >= start) {
            if (drawn) cells.push_back({static_cast<std::int32_t>(column - from), word});
            ++word;
        }
        ++column;
    }
    return cells;
}

namespace {

// Lines taken at a time by a scan, between its checks of the limits.
constexpr std::size_t StretchLines = 4096;

// UpperChar as a table, for the scan's inner loop.
struct TUpperTable {
    char To[256] = {};
    constexpr TUpperTable() {
        for (int c = 0; c < 256; ++c) To[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
};
constexpr TUpperTable Upper;

// Where the folded word stands in raw text with letter case ignored and no
// colour code inside it (Horspool's skips, for both cases of a letter).
class TRawFinder {
public:
    explicit TRawFinder(std::string_view folded) : Word(folded) {
        const std::size_t n = Word.size();
        for (std::size_t& skip : Skip) skip = n;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const auto c = static_cast<unsigned char>(Word[i]);
            Skip[c] = n - 1 - i;
            if (c >= 'A' && c <= 'Z') Skip[c + 32] = n - 1 - i;
        }
    }

    std::size_t Find(std::string_view text, std::size_t from) const {
        const std::size_t n = Word.size();
        for (std::size_t at = from; at + n <= text.size();
             at += Skip[static_cast<unsigned char>(text[at + n - 1])]) {
            std::size_t i = n;
            while (i > 0 && Upper.To[static_cast<unsigned char>(text[at + i - 1])] == Word[i - 1]) --i;
            if (i == 0) return at;
        }
        return std::string_view::npos;
    }

private:
    std::string_view Word;
    std::size_t Skip[256];
};

}  // namespace

void TPagerSearch::Prepare(const TText& word, bool pattern) {
    if (Prepared && word == Word && pattern == Pattern) return;
    Prepared = true;
    Word = word;
    Pattern = pattern;
    Folded = FoldWord(word);
    Matches.clear();
    Scanned = 0;
    Done = Folded.empty();
    Current.reset();
    Regex.reset();
    Fault.Clear();
    if (!pattern || word.Empty()) return;
    // As typed, not folded: folding would change what escapes such as \d
    // mean. The lines are folded, so the pattern ignores letter case.
    try {
        Regex.emplace(word.Str(), std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
    } catch (const std::regex_error& e) {
        Fault = PatternFault(e);
        Done = true;
    }
}

void TPagerSearch::ScanPattern(TTextLines& lines, std::size_t count, std::size_t matches, std::size_t bytes) {
    TFoldedLine scratch;
    std::size_t looked = 0;
    while (!Done && Scanned < count && Matches.size() < matches && looked < bytes) {
        if (!lines.Reach(Scanned + 1)) {
            Done = true;
            break;
        }
        const std::string_view text = lines.Line(Scanned);
        FindPatternInLine(text, static_cast<std::int32_t>(Scanned), *Regex, scratch, Matches);
        ++Scanned;
        looked += text.size() + 1;
        Done = Scanned == lines.Known() && lines.Complete();
    }
}

// A line can match only where the word stands in it as it is, or where it
// holds a "|" that may start a code: only those lines are folded and
// searched, the rest are passed over at the speed of the raw search.
void TPagerSearch::Scan(TTextLines& lines, std::size_t count, std::size_t matches, std::size_t bytes) {
    if (Pattern) {
        if (Regex) ScanPattern(lines, count, matches, bytes);
        return;
    }
    TRawFinder finder(Folded);
    TFoldedLine scratch;
    std::size_t looked = 0;
    while (!Done && Scanned < count && Matches.size() < matches && looked < bytes) {
        lines.Reach(std::min(count, Scanned + StretchLines));
        const std::size_t last = std::min({lines.Known(), count, Scanned + StretchLines});
        if (last <= Scanned) {
            Done = true;
            break;
        }
        const std::string_view span = lines.Span(Scanned, last);
        std::size_t raw = finder.Find(span, 0);
        std::size_t bar = span.find('|');
        std::size_t near = Scanned;
        for (std::size_t at = 0; at < span.size();) {
            if (raw < at) raw = finder.Find(span, at);
            if (bar < at) bar = span.find('|', at);
            const std::size_t hit = std::min(raw, bar);
            if (hit == std::string_view::npos) break;
            const std::size_t line = lines.LineAt(span.data() + hit, near);
            near = line + 1;
            const std::string_view text = lines.Line(line);
            FindInLine(text, static_cast<std::int32_t>(line), Folded, scratch, Matches);
            at = static_cast<std::size_t>(text.data() + text.size() - span.data()) + 1;
            if (Matches.size() >= matches) {
                Scanned = line + 1;
                Done = Scanned == lines.Known() && lines.Complete();
                return;
            }
        }
        Scanned = last;
        looked += span.size() + 1;
        Done = Scanned == lines.Known() && lines.Complete();
    }
}

void TPagerSearch::ScanTo(TTextLines& lines, std::size_t count) { Scan(lines, count, SIZE_MAX, SIZE_MAX); }

void TPagerSearch::ScanAll(TTextLines& lines) { Scan(lines, SIZE_MAX, SIZE_MAX, SIZE_MAX); }

std::size_t TPagerSearch::LowerBound(std::int32_t line) const {
    const auto it = std::lower_bound(Matches.begin(), Matches.end(), line,
                                     [](const TTextMatch& m, std::int32_t l) { return m.Line < l; });
    return static_cast<std::size_t>(it - Matches.begin());
}

bool TPagerSearch::FirstFrom(TTextLines& lines, std::int32_t from) {
    Wrapped = TSearchWrap::None;
    ScanTo(lines, static_cast<std::size_t>(std::max(from, 0)));
    std::size_t at = LowerBound(from);
    if (at == Matches.size()) {
        Scan(lines, SIZE_MAX, at + 1, SIZE_MAX);
        at = LowerBound(from);
    }
    if (at == Matches.size()) {
        Current.reset();
        return false;
    }
    Current = at;
    return true;
}

bool TPagerSearch::Step(TTextLines& lines, bool forward, std::int32_t top) {
    Wrapped = TSearchWrap::None;
    std::size_t next = 0;
    if (Current) {
        if (forward) {
            Scan(lines, SIZE_MAX, *Current + 2, SIZE_MAX);
            next = *Current + 1;
            if (next == Matches.size()) {
                next = 0;
                Wrapped = TSearchWrap::ToTop;
            }
        } else if (*Current > 0) {
            next = *Current - 1;
        } else {
            ScanAll(lines);
            next = Matches.size() - 1;
            Wrapped = TSearchWrap::ToBottom;
        }
    } else if (forward) {
        // The first match at or below the top line, else the first of all.
        if (FirstFrom(lines, top)) return true;
        if (Matches.empty()) return false;
        Wrapped = TSearchWrap::ToTop;
    } else {
        // The last match above the top line, else the last of all.
        ScanTo(lines, static_cast<std::size_t>(std::max(top, 0)));
        const std::size_t at = LowerBound(top);
        if (at > 0) {
            next = at - 1;
        } else {
            ScanAll(lines);
            if (Matches.empty()) {
                Current.reset();
                return false;
            }
            next = Matches.size() - 1;
            Wrapped = TSearchWrap::ToBottom;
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
    if (!Fault.Empty()) return TText("bad pattern: ") + Fault;
    if (!Current) return "not found";
    TText status = TText("match ") + IntToText(static_cast<std::int32_t>(*Current + 1));
    if (Done) status = status + TText(" of ") + IntToText(static_cast<std::int32_t>(Matches.size()));
    if (Wrapped == TSearchWrap::ToTop) status = status + TText(", from the top");
    if (Wrapped == TSearchWrap::ToBottom) status = status + TText(", from the bottom");
    return status;
}
