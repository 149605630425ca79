#include "widgets/prompts.h"

#include <algorithm>

#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/console_at.h"

namespace {

constexpr int MaxInputLen = 80;

// The marks at the ends of a scrolling field: more text to the left, to the right.
constexpr unsigned char MoreLeft = 174;
constexpr unsigned char MoreRight = 175;

bool Holds(const TText& keys, std::uint8_t code) { return std::find(keys.begin(), keys.end(), code) != keys.end(); }

// One run of frame cells: count copies of a character in an attribute, or
// cells passed over (Skip) or drawn in the terminal's reset colours (Reset).
struct TFrameRun {
    std::uint8_t Count;
    unsigned char Ch;
    std::int16_t Attr;
};

constexpr std::int16_t Skip = -1;
constexpr std::int16_t Reset = -2;

// clang-format off
constexpr TFrameRun FrameRow0[] = {
    {1, 220, 15}, {1, 219, 15}, {2, 223, 15}, {1, 223, 7}, {1, 223, 15}, {1, 223, 7}, {1, 178, 7},
    {4, 223, 7}, {1, 223, 8}, {1, 223, 7}, {23, 223, 8}, {1, 223, 7}, {4, 223, 8}, {1, 32, 8},
    {3, 223, 8}, {2, 177, 8}, {5, 223, 8}, {1, 219, 8}, {1, 220, 8},
};
constexpr TFrameRun FrameRow1[] = {
    {1, 178, Reset}, {1, 0, Skip}, {1, 220, 7}, {13, 219, 7}, {16, 32, 112}, {20, 219, 7},
    {1, 220, 7}, {1, 0, Skip}, {1, 219, 8},
};
constexpr TFrameRun FrameRow2[] = {
    {1, 219, 8}, {1, 0, Skip}, {50, 32, 112}, {1, 219, 7}, {1, 0, Skip}, {1, 223, 127},
};
constexpr TFrameRun FrameRow3[] = {
    {1, 219, 8}, {1, 0, Skip}, {1, 223, 7}, {49, 219, 7}, {1, 223, 7}, {1, 0, Skip}, {1, 219, 15},
};
constexpr TFrameRun FrameRow4[] = {
    {1, 223, 8}, {1, 219, 8}, {4, 220, 8}, {1, 32, 8}, {1, 220, 8}, {2, 178, 8}, {28, 220, 8},
    {1, 220, 7}, {2, 220, 8}, {1, 220, 7}, {1, 220, 8}, {1, 220, 7}, {2, 176, 112}, {2, 220, 7},
    {2, 220, 15}, {1, 220, 7}, {2, 220, 15}, {1, 176, 112}, {1, 223, 15},
};

struct TFrameRow {
    const TFrameRun* Runs;
    std::size_t Count;
};

constexpr TFrameRow FrameRows[] = {
    {FrameRow0, std::size(FrameRow0)}, {FrameRow1, std::size(FrameRow1)},
    {FrameRow2, std::size(FrameRow2)}, {FrameRow3, std::size(FrameRow3)},
    {FrameRow4, std::size(FrameRow4)},
};
// clang-format on

// One frame row, run by run. Each run goes through ConWriteAt so that the
// screen model records the frame's cells exactly as the terminal shows them
// (raw art text would store its escape bytes as cells), and the current
// attribute and cursor are left as they were.
void DrawFrameRow(TTerminal& t, const TFrameRow& row, int x, int y) {
    int col = x;
    for (std::size_t i = 0; i < row.Count; ++i) {
        const TFrameRun& run = row.Runs[i];
        if (run.Attr != Skip) WriteAt(t, col, y, run.Attr == Reset ? 7 : run.Attr, RepeatChar(run.Ch, run.Count));
        col += run.Count;
    }
}

}  // namespace

TLineInput::TLineInput(TTerminal& term, int x, int y, int width, int maxLen, int attr, int fillAttr,
                       unsigned char fillChar, const TText& defaultText)
    : Term(term), X(x), Y(y), Width(width),
      // Typing stops at the field's end too, so the text never runs past it,
      // unless the field scrolls.
      Limit(maxLen > width && width >= 3 ? maxLen : std::min({maxLen, width, MaxInputLen})), Attr(attr),
      FillAttr(fillAttr), FillChar(fillChar), Start(defaultText.Str()) {
    Term.LineKeys.InputChanged = false;
    Start.resize(std::min(Start.size(), static_cast<std::size_t>(std::max(Limit, MaxInputLen))));
    Text = Start;
    Cur = Text.size() + 1;
    GotoAt(Term, X, Y);
    ConSetAttr(Term, Narrow8(Attr));
    RedrawFrom(1);
    PlaceCursor();
    // The one place the reader sees the terminal's cursor.
    Term.Screen->ShowCursor(true);
}

void TLineInput::Step(TKey key) {
    if (!(key.Extended ? Extended(key.Code) : Ordinary(key.Code))) return;
    Term.Screen->ShowCursor(false);
    Ended = true;
    Term.LineKeys.LastEndKey = key.Code;
    Term.LineKeys.InputChanged = Text != Start;
}

bool TLineInput::Scrolls() const { return Limit > Width; }

void TLineInput::PlaceCursor() const { GotoAt(Term, Column(Cur), Y); }

void TLineInput::Redraw() {
    RedrawFrom(1);
    PlaceCursor();
}

// The text from pos to its end, then fill characters to the field's end. A
// scrolling field first brings the cursor into view, one cell in from a
// mark, and is drawn whole.
void TLineInput::RedrawFrom(std::size_t pos) {
    if (Scrolls()) {
        const std::size_t at = Cur - 1;
        const std::size_t inner = static_cast<std::size_t>(Width) - 2;
        if (Text.size() < static_cast<std::size_t>(Width)) View = 0;
        if (at < View + 1) View = at > 0 ? at - 1 : 0;
        if (at > View + inner) View = at - inner;
        DrawScrolled();
        return;
    }
    const TText rest(std::string_view(Text).substr(std::min(pos - 1, Text.size())));
    if (!rest.Empty()) WriteAt(Term, Column(pos), Y, Attr, rest);
    const int length = static_cast<int>(Text.size());
    if (length < Width)
        WriteAt(Term, Column(Text.size() + 1), Y, FillAttr, RepeatChar(FillChar, Narrow8(Width - length)));
}

void TLineInput::DrawScrolled() const {
    const std::size_t width = static_cast<std::size_t>(Width);
    const std::string_view shown = std::string_view(Text).substr(std::min(View, Text.size()), width);
    if (!shown.empty()) WriteAt(Term, X, Y, Attr, TText(shown));
    if (shown.size() < width)
        WriteAt(Term, X + static_cast<int>(shown.size()), Y, FillAttr,
                RepeatChar(FillChar, Narrow8(width - shown.size())));
    if (View > 0) WriteAt(Term, X, Y, FillAttr, TText::Of(MoreLeft));
    if (Text.size() > View + width) WriteAt(Term, X + Width - 1, Y, FillAttr, TText::Of(MoreRight));
}

void TLineInput::MoveTo(std::size_t pos) {
    Cur = pos;
    if (Scrolls()) RedrawFrom(Cur);
    PlaceCursor();
}

// Acts on an ordinary key code; true when it ends the input.
bool TLineInput::Ordinary(std::uint8_t code) {
    if (code >= 32 && code <= 254) {
        Insert(code);
        return false;
    }
    switch (code) {
    case KeyBackspace: Backspace(); return false;
    case KeyCtrlY: Erase(); return false;
    default: return Holds(Term.LineKeys.EndKeys, code);  // Escape and Tab are not among them
    }
}

// Acts on the scan code of an extended key; true when it ends the input.
bool TLineInput::Extended(std::uint8_t scan) {
    switch (scan) {
    case KeyHome:
        if (Cur > 1) MoveTo(1);
        return false;
    case KeyEnd: MoveTo(Text.size() + 1); return false;
    case KeyLeft:
        if (Cur > 1) MoveTo(Cur - 1);
        return false;
    case KeyRight:
        if (Cur <= Text.size()) MoveTo(Cur + 1);
        return false;
    case KeyDel: DeleteAtCursor(); return false;
    default: return Holds(Term.LineKeys.EndKeysExt, scan);
    }
}

// There is no overwrite mode: a full field takes nothing.
void TLineInput::Insert(unsigned char c) {
    if (static_cast<int>(Text.size()) >= Limit) return;
    Text.insert(Cur - 1, 1, static_cast<char>(c));
    ++Cur;
    RedrawFrom(Cur - 1);
    PlaceCursor();
}

void TLineInput::Backspace() {
    if (Cur <= 1) return;
    --Cur;
    Text.erase(Cur - 1, 1);
    RedrawFrom(Cur);
    PlaceCursor();
}

void TLineInput::Erase() {
    Text.clear();
    Cur = 1;
    RedrawFrom(1);
    PlaceCursor();
}

void TLineInput::DeleteAtCursor() {
    if (Cur > Text.size()) return;
    Text.erase(Cur - 1, 1);
    RedrawFrom(Cur);
    PlaceCursor();
}

TText LineInput(TTerminal& t, std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t maxLen,
                std::uint8_t attr, std::uint8_t fillAttr, unsigned char fillChar, const TText& defaultText) {
    TLineInput edit(t, x, y, width, maxLen, attr, fillAttr, fillChar, defaultText);
    while (!edit.Ended) edit.Step(t.Keyboard->ReadKey());
    return edit.Text;
}

void PromptFrame(TTerminal& t, std::uint8_t x, std::uint8_t y) {
    for (std::size_t r = 0; r < std::size(FrameRows); ++r) DrawFrameRow(t, FrameRows[r], x, y + static_cast<int>(r));
}

// The field is as wide as the box leaves inside its frame, taken in 8 bits
// as the editor's width is.
TPromptBox::TPromptBox(TTerminal& term, int x1, int y1, int x2, int y2, const TText& prompt, const TText& text,
                       int maxLen)
    : Term(term), X1(x1), Y1(y1), Title(prompt), Mid(x1 + (x2 - x1) / 2), ButtonRow(y2 - 2), SavedCol(ConCol(Term)),
      SavedRow(ConRow(Term)), SavedAttr(ConGetAttr(Term)) {
    PromptFrame(Term, Narrow8(x1), Narrow8(y1));
    WriteAt(Term, x1 + 3, y1 + 1, 127, prompt);
    DrawPlainButtons();
    const int width = Narrow8(x2 - x1 - 3);
    Field.emplace(Term, x1 + 3, y1 + 2, width, maxLen > 0 ? maxLen : width, 112, 120, 176, text);
}

void TPromptBox::Step(TKey key) {
    if (Phase != TPhase::Answered && !key.Extended && key.Code == KeyEscape) {
        Term.Screen->ShowCursor(false);
        Escaped = true;
        Finish(0);
        return;
    }
    if (Phase == TPhase::Editing) {
        Field->Step(key);
        if (!Field->Ended) return;
        Phase = TPhase::Choosing;
        DrawButtons();
    } else if (Phase == TPhase::Choosing) {
        Choose(key);
    }
}

void TPromptBox::AskOnly() {
    Term.Screen->ShowCursor(false);
    Field->Ended = true;
    Phase = TPhase::Choosing;
    DrawButtons();
}

// Letters count in either case.
void TPromptBox::Choose(TKey key) {
    bool answered = false;
    if (key.Extended) {
        if (key.Code == KeyLeft)
            Sel = 1;
        else if (key.Code == KeyRight)
            Sel = 0;
    } else {
        switch (UpperChar(key.Code)) {
        case KeyEnter:
            Answer = Sel;
            answered = true;
            break;
        case ' ': Sel = Sel == 0 ? 1 : 0; break;
        case 'N':
            Answer = 0;
            answered = true;
            break;
        case 'Y':
            Answer = 1;
            answered = true;
            break;
        default: break;
        }
    }
    if (!answered) {
        DrawButtons();
        return;
    }
    Finish(Answer);
}

void TPromptBox::Finish(std::int32_t answer) {
    Answer = answer;
    GotoAt(Term, SavedCol, SavedRow);
    ConSetAttr(Term, Narrow8(SavedAttr));
    Phase = TPhase::Answered;
}

void TPromptBox::Redraw() {
    PromptFrame(Term, Narrow8(X1), Narrow8(Y1));
    WriteAt(Term, X1 + 3, Y1 + 1, 127, Title);
    if (Phase == TPhase::Choosing)
        DrawButtons();
    else
        DrawPlainButtons();
    if (Field) Field->Redraw();
}

void TPromptBox::DrawPlainButtons() const {
    WriteAt(Term, Mid - 5, ButtonRow, 120, " YES ");
    WriteAt(Term, Mid + 5, ButtonRow, 120, " NO ");
}

// Both buttons plain, then the selected one lit over its place.
void TPromptBox::DrawButtons() const {
    DrawPlainButtons();
    if (Sel == 1)
        WriteAt(Term, Mid - 5, ButtonRow, 63, " YES ");
    else
        WriteAt(Term, Mid + 5, ButtonRow, 79, " NO ");
}

std::int32_t PromptBox(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                       const TText& prompt, TText& text) {
    TPromptBox box(t, x1, y1, x2, y2, prompt, text);
    while (box.Phase != TPromptBox::TPhase::Answered) box.Step(t.Keyboard->ReadKey());
    text = box.Field->Text;
    return box.Answer;
}
