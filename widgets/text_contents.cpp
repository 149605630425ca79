#include "widgets/text_contents.h"

#include "widgets/text_search.h"

namespace {

constexpr std::size_t ShortestRule = 10;

std::string Shown(std::string_view line) {
    TFoldedLine folded;
    FoldLine(line, folded);
    std::string text;
    for (std::int32_t index : folded.Index) text.push_back(line[static_cast<std::size_t>(index)]);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsRule(std::string_view line) {
    const std::string text = Shown(line);
    if (text.size() < ShortestRule) return false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c != '-' && c != '=' && c != 196 && c != 205) return false;
    }
    return true;
}

}  // namespace

std::vector<THeading> FindHeadings(const TTextLines& lines) {
    std::vector<THeading> headings;
    const std::size_t count = lines.Known();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = Shown(lines.Line(i));
        if (text.empty() || IsRule(lines.Line(i))) continue;
        const bool title = headings.empty();
        const bool section =
            (i == 0 || Shown(lines.Line(i - 1)).empty()) && i + 1 < count && IsRule(lines.Line(i + 1));
        if (title || section) headings.push_back({static_cast<std::int32_t>(i), text});
    }
    return headings;
}

std::size_t HeadingAt(const std::vector<THeading>& headings, std::int32_t line) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < headings.size() && headings[i].Line <= line; ++i) at = i;
    return at;
}
