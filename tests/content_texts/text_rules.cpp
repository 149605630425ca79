#include "text_rules.h"

#include <optional>
#include <regex>

namespace texts {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the colour code starting at pos (3), or 0 when there is none.
std::size_t CodeAt(const std::string& s, std::size_t pos) {
    if (pos + 2 >= s.size()) return 0;
    if (s[pos] != '|' || !IsDigit(s[pos + 1]) || !IsDigit(s[pos + 2])) {
        return 0;
    }
    int value = (s[pos + 1] - '0') * 10 + (s[pos + 2] - '0');
    return value <= 15 ? 3 : 0;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::size_t VisibleWidth(const std::string& line) { return StripCodes(line).size(); }

std::string StripCodes(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = CodeAt(line, i);
        if (n > 0) {
            i += n;
        } else {
            out += line[i];
            ++i;
        }
    }
    return out;
}

bool HasBadPipe(const std::string& line) {
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = CodeAt(line, i);
        if (n > 0) {
            i += n;
            continue;
        }
        if (line[i] == '|') return true;
        ++i;
    }
    return false;
}

bool HasUtf8Sequence(const std::string& bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto cont = [&](std::size_t i) { return i < bytes.size() && (at(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = at(i);
        if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) return true;
        if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) return true;
        if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            return true;
        }
    }
    return false;
}

std::vector<Problem> CheckText(const std::string& bytes, std::size_t columns) {
    std::vector<Problem> problems;
    if (bytes.empty()) {
        problems.push_back({0, "empty text"});
        return problems;
    }
    if (bytes.back() != '\n') {
        problems.push_back({0, "last line has no LF"});
    }
    if (HasUtf8Sequence(bytes)) {
        problems.push_back({0, "UTF-8 multi-byte sequence (not CP437)"});
    }
    std::vector<std::string> lines = SplitLines(bytes);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        for (char ch : line) {
            unsigned char c = static_cast<unsigned char>(ch);
            if (c == '\r') {
                problems.push_back({n + 1, "CR byte"});
            } else if (c == '\t') {
                problems.push_back({n + 1, "tab"});
            } else if (c < 0x20 || c == 0x7F) {
                problems.push_back({n + 1, "control byte " + std::to_string(c)});
            }
        }
        if (HasBadPipe(line)) {
            problems.push_back({n + 1, "'|' that is no colour code 00-15"});
        }
        if (VisibleWidth(line) > columns) {
            problems.push_back({n + 1, std::to_string(VisibleWidth(line)) + " columns, the window shows " +
                                           std::to_string(columns)});
        }
    }
    return problems;
}

namespace {

// The line as shown, without the blanks at its end.
std::string Shown(const std::string& line) {
    std::string s = StripCodes(line);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool IsRule(const std::string& shown) {
    static const std::regex rule("[-=\xC4\xCD]{3,}");
    return std::regex_match(shown, rule);
}

// Where the text of a list item starts ("  * ", "  1. "), for the lines
// that hang under it; none for a line that is no item.
std::optional<std::size_t> ItemIndent(const std::string& shown) {
    static const std::regex item("^( *)([*o-]|[0-9]+[.)])( +)");
    std::smatch m;
    if (!std::regex_search(shown, m, item)) return std::nullopt;
    return static_cast<std::size_t>(m.length(0));
}

bool IsSpeakerLabel(const std::string& line) {
    static const std::regex label("^\\|(0[0-9]|1[0-5])[^ |]+:\\|(0[0-9]|1[0-5])");
    return std::regex_search(line, label);
}

}  // namespace

std::vector<ShortLine> ShortLines(const std::vector<std::string>& lines, std::size_t columns) {
    std::vector<std::string> shown;
    for (const std::string& line : lines) shown.push_back(Shown(line));
    std::vector<bool> heading(lines.size());
    for (std::size_t n = 0; n < lines.size(); ++n)
        heading[n] = n == 0 || (n < 4 && shown[n].rfind("by ", 0) == 0) ||
                     (n + 1 < lines.size() && IsRule(shown[n + 1]));
    std::vector<ShortLine> found;
    std::size_t hanging = 0;  // the indent of the item the line belongs to; 0 for none
    for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
        const std::string& a = shown[n];
        const std::string& b = shown[n + 1];
        if (a.empty()) {
            hanging = 0;
            continue;
        }
        if (heading[n] || heading[n + 1]) continue;
        if (const auto indent = ItemIndent(a))
            hanging = *indent;
        else if (a[0] != ' ')
            hanging = 0;
        if (b.empty() || IsRule(a) || IsRule(b) || IsSpeakerLabel(lines[n + 1])) continue;
        const bool same = hanging > 0 ? b.size() > hanging && b.compare(0, hanging, std::string(hanging, ' ')) == 0 &&
                                            b[hanging] != ' '
                                      : a[0] != ' ' && b[0] != ' ' && !ItemIndent(b);
        if (!same) continue;
        const std::size_t from = b.find_first_not_of(' ');
        const std::string word = b.substr(from, b.find(' ', from) - from);
        if (a.size() + kSlack < columns && a.size() + 1 + word.size() <= columns)
            found.push_back({n + 1, columns - a.size(), word});
    }
    return found;
}

}  // namespace texts
