// The parser's tables: what each CSI final byte asks for, how parameters
// read, and which codes after a "|" each rule takes.
#include "render/esc_parser.h"

#include "text/text_helpers.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first characters of the MCI codes.
bool IsMciLead(char c) {
    switch (c) {
    case 'B':
    case 'C':
    case 'D':
    case 'O':
    case 'P':
    case 'R':
    case 'S':
    case 'T':
    case 'X':
    case '[': return true;
    default: return false;
    }
}

TPipeVerdict ArtPipe(std::string_view code) {
    if (code.size() < 2 || !IsDigit(code[0]) || !IsDigit(code[1])) return {TPipeKind::Refused};
    const int n = (code[0] - '0') * 10 + (code[1] - '0');
    if (n > 23) return {TPipeKind::Refused};
    return {TPipeKind::Colour, static_cast<std::uint8_t>(n)};
}

TPipeVerdict TextPipe(const TEscSyntax& syntax, std::string_view code) {
    if (syntax.Pipes == TPipeRule::Output) {
        const auto n = static_cast<std::uint8_t>(TextToInt(TText(code)));
        const bool colour = code == "00" || (n >= 1 && n <= 23 && code[0] != '&' && code[0] != '$');
        return colour ? TPipeVerdict{TPipeKind::Colour, n} : TPipeVerdict{TPipeKind::Refused};
    }
    // The writer's rule is the one the text helpers measure widths by.
    const std::int16_t n = PipeColourNumber(TText(code));
    if (n >= 0) return {TPipeKind::Colour, static_cast<std::uint8_t>(n)};
    if (syntax.Mci && IsMciCode(code)) return {TPipeKind::Mci};
    return {TPipeKind::Refused};
}

}  // namespace

TCsiCommand CsiCommandOf(unsigned char final) {
    switch (final) {
    case 'A': return TCsiCommand::CursorUp;
    case 'B': return TCsiCommand::CursorDown;
    case 'C': return TCsiCommand::CursorForward;
    case 'D': return TCsiCommand::CursorBack;
    case 'E': return TCsiCommand::NextLine;
    case 'F': return TCsiCommand::PreviousLine;
    case 'G': return TCsiCommand::Column;
    case 'H':
    case 'f': return TCsiCommand::Position;
    case 'J': return TCsiCommand::EraseScreen;
    case 'K': return TCsiCommand::EraseLine;
    case 'h':
    case 'l': return TCsiCommand::Mode;
    case 'm': return TCsiCommand::Rendition;
    case 'n': return TCsiCommand::Report;
    case 's': return TCsiCommand::Save;
    case 'u': return TCsiCommand::Restore;
    default: return TCsiCommand::Unknown;
    }
}

std::int32_t TCsiParams::Next() {
    std::size_t k = 0;
    std::int64_t v = 0;
    while (k < Rest.size() && IsDigit(Rest[k])) {
        if (v <= CsiParamMax) v = v * 10 + (Rest[k] - '0');
        ++k;
    }
    Rest.remove_prefix(k < Rest.size() ? k + 1 : k);  // the separator goes with it
    return v > CsiParamMax ? CsiParamMax : static_cast<std::int32_t>(v);
}

std::int32_t TCsiParams::Count() {
    const std::int32_t n = Next();
    return n == 0 ? 1 : n;
}

bool IsMciCode(std::string_view code) { return code.size() >= 2 && IsMciLead(code[0]); }

TPipeVerdict JudgePipe(const TEscSyntax& syntax, std::string_view code, bool complete) {
    if (code.size() < 2 && !complete) return {TPipeKind::Wait};
    if (syntax.Pipes == TPipeRule::Art) return ArtPipe(code);
    return TextPipe(syntax, code);
}
