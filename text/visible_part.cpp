#include "text/visible_part.h"

#include <string>

#include "text/text_helpers.h"

bool PipeCodeAt(std::string_view line, std::size_t i) {
    return line[i] == '|' && VisibleLength(TText(line.substr(i, 3))) == 0;
}

std::size_t VisibleWidth(std::string_view line) { return VisibleColumnOf(line, line.size()); }

std::size_t VisibleColumnOf(std::string_view line, std::size_t i) {
    std::size_t column = 0;
    for (std::size_t k = 0; k < i && k < line.size(); ++k) {
        if (PipeCodeAt(line, k))
            k += 2;
        else
            ++column;
    }
    return column;
}

std::size_t IndexOfColumn(std::string_view line, std::size_t column) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (PipeCodeAt(line, i))
            i += 2;
        else if (column-- == 0)
            return i;
    }
    return line.size();
}

TText VisiblePart(std::string_view line, std::size_t from, std::size_t columns) {
    std::string_view fore, back;
    bool backLast = false;
    std::string shown;
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (PipeCodeAt(line, i)) {
            const std::string_view code = line.substr(i, 3);
            i += 2;
            if (column >= from) {
                shown += code;
                continue;
            }
            backLast = PipeColourNumber(TText(code.substr(1))) >= 16;
            (backLast ? back : fore) = code;
            continue;
        }
        if (column >= from + columns) break;
        if (column >= from) shown += line[i];
        ++column;
    }
    std::string lead(backLast ? fore : back);
    lead += backLast ? back : fore;
    return TText(lead + shown);
}
