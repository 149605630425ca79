/*
 * Measures and cuts lines holding three-character pipe codes that take up no columns. One shared
 * test decides what is a code, so widths and cuts agree. A cut first replays the colours set
 * before its left edge.
 */
#include "widgets/visible_part.h"

#include <string>

#include "render/esc_parser.h"
#include "text/text_helpers.h"

bool PipeCodeAt(std::string_view line, std::size_t i) {
    // Needs i < line.size(), as line[i] is unchecked.
    return line[i] == '|' && VisibleLength(TText(line.substr(i, 3))) == 0;
}

std::size_t VisibleWidth(std::string_view line) { return VisibleColumnOf(line, line.size()); }

// For "a|04b", i = 4 gives 1 and i = 5 gives 2.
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

TText VisiblePart(std::string_view line, std::size_t from, std::size_t columns) {
    // The writer's rule tells a foreground code from a background one; a
    // code that is no colour to it sets nothing.
    constexpr TEscSyntax Writer{false, TPipeRule::Writer, false, '|'};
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
            const TPipeVerdict v = JudgePipe(Writer, code.substr(1), true);
            if (v.Kind != TPipeKind::Colour) continue;
            backLast = v.Number >= 16;
            (backLast ? back : fore) = code;
            continue;
        }
        // Tested only at a visible character, so codes straight after the last column are still
        // copied.
        if (column >= from + columns) break;
        if (column >= from) shown += line[i];
        ++column;
    }
    // The later colour goes last, keeping the line's own order.
    std::string lead(backLast ? fore : back);
    lead += backLast ? back : fore;
    return TText(lead + shown);
}
