// ANSI escape interpreter. One function per state (Text, Escape, Sequence);
// cursor and attribute are always those of Screen.
#include "render/ansi_interp.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "term/console.h"
#include "text/text_helpers.h"

namespace {

// ANSI colour order to the PC order of the attribute.
constexpr std::uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsParamChar(unsigned char c) { return IsDigit(c) || c == ';' || c == '?'; }

// Value of a digit run, saturating at AnsiParamMax.
std::int32_t DigitsValue(std::string_view digits) {
    // The sum is 64-bit and checked after every digit, so v * 10 + 9 cannot overflow: 2147483648
    // comes back as 2147483647.
    std::int64_t v = 0;
    for (const char d : digits) {
        v = v * 10 + (d - '0');
        if (v > AnsiParamMax) return AnsiParamMax;
    }
    return static_cast<std::int32_t>(v);
}

// A character past the limit is dropped without ending the sequence, so its final byte is still
// recognised and not printed as text.
void CollectParam(TAnsiState& st, unsigned char c) {
    if (st.Params.size() < AnsiParamsLimit) st.Params.push_back(static_cast<char>(c));
}

// A count parameter where 0 (or absent) means 1.
std::int32_t CountParam(TAnsiState& st) {
    const std::int32_t n = AnsiNextParam(st);
    return n == 0 ? 1 : n;
}

// The low byte of a parameter, 0 (or absent) meaning 1.
std::uint8_t LowCountParam(TAnsiState& st) {
    // Only the low byte counts, and the test for 0 comes after the cut: 256 gives 1, 258 gives 2.
    const auto n = static_cast<std::uint8_t>(AnsiNextParam(st) & 255);
    return n == 0 ? 1 : n;
}

void SetRendition(TAnsiState& st) {
    // Without this case a bare "m" would do nothing, since the loop below runs only while
    // parameter text is left.
    if (st.Params.empty()) {
        ConSetAttr(7);
        return;
    }
    // Codes apply from left to right, each to the attribute the one before it left: "0;1;31" goes
    // through 7 and 15 to 12.
    while (!st.Params.empty()) {
        const auto code = static_cast<std::uint8_t>(AnsiNextParam(st) & 255);
        ConSetAttr(AnsiRendition(ConGetAttr(), code));
    }
}

void CursorPosition(TAnsiState& st) {
    // Row comes first in the text and each call consumes its parameter, so these two lines must
    // keep their order. "5;10" goes to column 10, row 5; no parameters go to the top-left cell.
    const std::uint8_t row = LowCountParam(st);
    const std::uint8_t col = LowCountParam(st);
    ConGoto(col, row);
}

void CursorReport() { ConWrite(TText("\x1b[") + IntToText(ConRow()) + TText(";") + IntToText(ConCol()) + TText("R")); }

void FinalByte(TAnsiState& st, unsigned char b) {
    // Held in 64 bits so that adding or subtracting a count as large as AnsiParamMax cannot
    // overflow before the result is limited to the screen.
    const std::int64_t col = ConCol();
    const std::int64_t row = ConRow();
    switch (b) {
    case 'A': ConGoto(ConCol(), static_cast<std::uint8_t>(std::max<std::int64_t>(1, row - CountParam(st)))); break;
    case 'B': ConGoto(ConCol(), static_cast<std::uint8_t>(row + LowCountParam(st))); break;
    case 'C': ConGoto(static_cast<std::uint8_t>(std::min<std::int64_t>(80, col + CountParam(st))), ConRow()); break;
    case 'D': ConGoto(static_cast<std::uint8_t>(std::max<std::int64_t>(1, col - CountParam(st))), ConRow()); break;
    case 'E': ConGoto(1, static_cast<std::uint8_t>(row + LowCountParam(st))); break;
    case 'G': ConGoto(1, ConRow()); break;
    case 'H':
    case 'f': CursorPosition(st); break;
    case 'J': ConClear(); break;
    case 'K':
        // 80 - column blanks: column 80 keeps its content and the cursor stays there.
        if (col < 80) ConWrite(RepeatChar(' ', static_cast<std::uint8_t>(80 - col)));
        break;
    case 'm': SetRendition(st); break;
    case 'n': CursorReport(); break;
    case 's':
        st.SavedColumn = ConCol();
        st.SavedRow = ConRow();
        break;
    case 'u': ConGoto(st.SavedColumn, st.SavedRow); break;
    default:  // "h" and every unsupported byte: consumed without effect
        break;
    }
}

void FeedText(TAnsiState& st, unsigned char b, bool crBeforeLf) {
    switch (b) {
    case 0: break;
    case 9:  // eight columns on, wrapping at 256 before ConGoto clamps it
        ConGoto(static_cast<std::uint8_t>(ConCol() + 8), ConRow());
        break;
    case 10:
        // A CR LF pair gets no second CR, while a lone LF gets one, also as the first byte of a
        // display, where Previous is AnsiNoPrevious.
        if (crBeforeLf && st.Previous != 13) ConWrite("\r");
        ConWrite("\n");
        break;
    case 12: ConClear(); break;
    case 14:
    case 15: ConWrite("X"); break;
    case 27: st.State = TAnsiMode::Escape; break;
    default: ConWrite(TText::Of(b)); break;
    }
}

void FeedEscape(TAnsiState& st, unsigned char b) {
    if (b == '[') {
        // AnsiReset also sets the state to Text, so Sequence has to be set after it.
        AnsiReset(st);
        st.State = TAnsiMode::Sequence;
        return;
    }
    st.State = TAnsiMode::Text;  // a two-byte escape shows nothing
}

void FeedSequence(TAnsiState& st, unsigned char b) {
    if (IsParamChar(b)) {
        CollectParam(st, b);
        return;
    }
    // The handlers read Params, so the reset must follow. Every byte that is not a parameter
    // character lands here, even a control such as LF, which is then consumed without its usual
    // effect.
    FinalByte(st, b);
    AnsiReset(st);
}

void Feed(TAnsiState& st, unsigned char b, bool crBeforeLf) {
    switch (st.State) {
    case TAnsiMode::Text: FeedText(st, b, crBeforeLf); break;
    case TAnsiMode::Escape: FeedEscape(st, b); break;
    case TAnsiMode::Sequence: FeedSequence(st, b); break;
    }
}

}  // namespace

void AnsiReset(TAnsiState& st) {
    st.State = TAnsiMode::Text;
    st.Params.clear();
}

void AnsiFeedChar(TAnsiState& st, unsigned char b) {
    Feed(st, b, true);
    // Set after Feed, because FeedText compares Previous with the byte before this one.
    st.Previous = b;
}

void AnsiFeedString(TAnsiState& st, const TText& s) {
    for (unsigned char b : s) Feed(st, b, false);
}

// Non-empty text loses at least one character per call, which is what ends the loop in
// SetRendition. "5;10" returns 5 and leaves "10"; a "?" acts as a separator too, so "?25" returns
// 0 first and then 25.
std::int32_t AnsiNextParam(TAnsiState& st) {
    std::string& p = st.Params;
    std::size_t k = 0;
    while (k < p.size() && IsDigit(p[k])) ++k;
    const std::int32_t v = DigitsValue(std::string_view(p).substr(0, k));
    p.erase(0, k < p.size() ? k + 1 : k);  // the separator goes with it
    return v;
}

std::uint8_t AnsiRendition(std::uint8_t attr, std::uint8_t code) {
    if (code == 0) return 7;
    if (code == 1) return attr | 8;
    if (code == 5) return attr | 128;
    // Swaps the two colours, drops the bright bit and keeps bit 7: 0x1F becomes 0x71.
    if (code == 7) {
        const std::uint8_t a = attr & ~8;
        return static_cast<std::uint8_t>(((a >> 4) & 7) | ((a & 7) << 4) | (a & 128));
    }
    if (code >= 30 && code <= 37) return static_cast<std::uint8_t>((attr & ~7) | AnsiToPc[code - 30]);
    // The mask 15 clears bit 7 along with the old background: code 41 turns 0x87 into 0x47.
    if (code >= 40 && code <= 47) return static_cast<std::uint8_t>((attr & 15) | (AnsiToPc[code - 40] << 4));
    return attr;
}
