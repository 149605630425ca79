// Framed, bevelled boxes: every piece is one ConWriteAt, so the cursor and
// the current attribute are left as they were.
#include "widgets/menu_box.h"

#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/console_at.h"

namespace {

enum TFramePart : std::uint8_t { TopLeft, TopLine, TopRight, LeftSide, RightSide, BottomLeft, BottomLine, BottomRight };

constexpr unsigned char FrameChars[8][8] = {
    {218, 196, 191, 179, 179, 192, 196, 217},  // single line
    {201, 205, 187, 186, 186, 200, 205, 188},  // double line
    {214, 196, 183, 186, 186, 211, 196, 189},  // double sides, single top and bottom
    {213, 205, 184, 179, 179, 212, 205, 190},  // single sides, double top and bottom
    {219, 223, 219, 219, 219, 219, 220, 219},  // full blocks, half blocks along top and bottom
    {219, 223, 220, 219, 219, 223, 220, 219},  // full blocks with half-block corners
    {32, 32, 32, 32, 32, 32, 32, 32},          // blanks
    {46, 45, 46, 124, 124, 96, 45, 39},        // plain ASCII
};

// Attribute of each part of the frame: the light and dark sides swap when sunken.
struct TFrameAttrs {
    std::uint8_t TopLeftAndTop, TopRight, LeftAndInside, Right, BottomLeft, BottomAndRight;
};

TFrameAttrs FrameAttrs(const TMenuBox& box) {
    if (box.Sunken) return {box.DarkAttr2, box.LightAttr, box.DarkAttr, box.LightAttr, box.DarkAttr, box.LightAttr2};
    return {box.LightAttr, box.DarkAttr2, box.LightAttr, box.DarkAttr, box.LightAttr2, box.DarkAttr};
}

TText Piece(unsigned char first, unsigned char fill, std::uint8_t count) {
    return TText::Of(first) + RepeatChar(fill, count);
}

void DrawHeader(TTerminal& t, const TMenuBox& box, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2) {
    const int n = static_cast<int>(box.Header.Length());
    const int w = x2 - x1 - 1;
    const std::uint8_t across = Narrow8(x2 - x1 + 1);
    const auto at = [&](int col, const TText& s) { WriteAt(t, col, y1, box.HeaderAttr, s); };
    switch (box.HeaderAlign) {
    case 0: at(x1 + 1 + (w - n) / 2, box.Header); break;  // C++ division rounds toward zero
    case 1: at(x1 + 1, box.Header); break;
    case 2: at(x2 - n, box.Header); break;
    case 4: at(x1, PadCenter(box.Header, across, ' ')); break;
    case 5: at(x1, PadRight(box.Header, across, ' ')); break;
    case 6: at(x1, PadLeft(box.Header, across, ' ')); break;
    default: break;  // 3 and 7 upwards: no title
    }
}

// Rewrites a cell with its own character, so the shadow only darkens it.
void Darken(TTerminal& t, int col, int row, std::uint8_t attr) {
    WriteAt(t, col, row, attr, TText::Of(ConCharAt(t, Narrow8(col), Narrow8(row))));
}

void DrawShadow(TTerminal& t, const TMenuBox& box, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    for (int row = y1 + 1; row <= y2 + 1; ++row) {
        Darken(t, x2 + 1, row, box.ShadowAttr);
        Darken(t, x2 + 2, row, box.ShadowAttr);
    }
    for (int col = x1 + 2; col <= x2 + 2; ++col) Darken(t, col, y2 + 1, box.ShadowAttr);
}

}  // namespace

void TMenuBox::Draw(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    // A style outside the table has no characters to draw with.
    if (FrameStyle < 1 || FrameStyle > 8) return;
    if (!ThreeD) {
        DarkAttr = LightAttr;
        LightAttr2 = LightAttr;
        DarkAttr2 = LightAttr;
    }
    const unsigned char* f = FrameChars[FrameStyle - 1];
    const TFrameAttrs a = FrameAttrs(*this);
    const std::uint8_t w = Narrow8(x2 - x1 - 1);

    ConWriteAt(t, x1, y1, a.TopLeftAndTop, Piece(f[TopLeft], f[TopLine], w));
    ConWriteAt(t, x2, y1, a.TopRight, TText::Of(f[TopRight]));
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        WriteAt(t, x1, y, a.LeftAndInside, Piece(f[LeftSide], ' ', w));
        WriteAt(t, x2, y, a.Right, TText::Of(f[RightSide]));
    }
    ConWriteAt(t, x1, y2, a.BottomLeft, TText::Of(f[BottomLeft]));
    WriteAt(t, x1 + 1, y2, a.BottomAndRight, RepeatChar(f[BottomLine], w) + TText::Of(f[BottomRight]));

    if (!Header.Empty()) DrawHeader(t, *this, x1, y1, x2);
    if (Shadow) DrawShadow(t, *this, x1, y1, x2, y2);
}

namespace {

void PanelRun(TTerminal& t, int attr, int col, int row, const TText& s) {
    ConSetAttr(t, Narrow8(attr));
    GotoAt(t, col, row);
    ConWrite(t, s);
}

}  // namespace

void DrawPanel(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t colour) {
    const std::uint8_t across = Narrow8(x2 - x1 + 1);
    const std::uint8_t inner = Narrow8(x2 - x1 - 1);
    const auto on = [colour](int fg) { return colour * 16 + fg; };

    PanelRun(t, on(15), x1, y1, RepeatChar(220, across));
    for (int y = y1 + 1; y <= y2 - 1; ++y) PanelRun(t, 127, x1, y, TText::Of(221));
    PanelRun(t, on(8), x1, y2, RepeatChar(223, across));
    for (int y = y1 + 1; y <= y2 - 1; ++y) PanelRun(t, 120, x2, y, TText::Of(222));
    for (int y = y1 + 1; y <= y2 - 1; ++y) PanelRun(t, 112, x1 + 1, y, RepeatChar(' ', inner));
    PanelRun(t, 31, x1, y1 + 1, TText::Of(221));
    PanelRun(t, 24, x2, y1 + 1, TText::Of(222));
    PanelRun(t, 24, x1 + 1, y1 + 1, RepeatChar(' ', inner));
    ConSetAttr(t, 7);
}

void DrawWindow(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t colour) {
    DrawPanel(t, x1, y1, x2, y2, colour);
    TMenuBox frame;
    frame.Shadow = false;
    frame.FrameStyle = 1;
    frame.Sunken = true;
    frame.Draw(t, Narrow8(x1 + 1), Narrow8(y1 + 2), Narrow8(x2 - 1), Narrow8(y2 - 1));
}
