#include "widgets/prompts.h"

#include <algorithm>

#include "term/console.h"
#include "term/m_Input.h"
#include "text/text_helpers.h"

// Line-input settings; start-up gives EndKeys and EndKeysExt their values.
TText EndKeys;
TText EndKeysExt;
std::uint8_t LastEndKey = 0;
bool InputChanged = false;

namespace {

constexpr std::size_t MaxInputLen = 80;

enum : std::uint8_t {
    KeyBackspace = 8, KeyEnter = 13, KeyCtrlY = 25,
    KeyHome = 71, KeyLeft = 75, KeyRight = 77, KeyEnd = 79, KeyDelete = 83,
};

bool Holds(const TText& keys, std::uint8_t code) {
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

// The field being edited: the text, the cursor position cur in it (1 before
// the first character, length + 1 after the last) and how it is drawn.
struct TLineField {
    std::uint8_t X, Y, Width, Limit, Attr, FillAttr;
    unsigned char FillChar;
    TText Text;
    std::size_t Cur = 1;

    std::uint8_t Column(std::size_t pos) const { return static_cast<std::uint8_t>(X + pos - 1); }
    void PlaceCursor() const { ConGoto(Column(Cur), Y); }

    // The text from pos to its end, then fill characters to the field's end.
    void RedrawFrom(std::size_t pos) const {
        const TText rest = Text.Sub(pos, TText::Capacity);
        if (!rest.Empty()) ConWriteAt(Column(pos), Y, Attr, rest);
        if (Text.Length() < Width)
            ConWriteAt(Column(Text.Length() + 1), Y, FillAttr,
                       RepeatChar(FillChar, static_cast<std::uint8_t>(Width - Text.Length())));
    }

    void Insert(unsigned char c) {
        if (Text.Length() >= Limit) return;
        Text.Insert(TText::Of(c), Cur);
        RedrawFrom(Cur);
        ++Cur;
        PlaceCursor();
    }
    void Backspace() {
        if (Cur <= 1) return;
        --Cur;
        Text.Delete(Cur, 1);
        RedrawFrom(Cur);
        PlaceCursor();
    }
    void Erase() {
        Text.Clear();
        Cur = 1;
        RedrawFrom(1);
        PlaceCursor();
    }
    void DeleteAtCursor() {
        if (Cur > Text.Length()) return;
        Text.Delete(Cur, 1);
        RedrawFrom(Cur);
        PlaceCursor();
    }
    void MoveTo(std::size_t pos) {
        Cur = pos;
        PlaceCursor();
    }
};

// Acts on the second code of an extended key; true when it ends the input.
bool ExtendedKey(TLineField& f, std::uint8_t code) {
    switch (code) {
    case KeyHome: if (f.Cur > 1) f.MoveTo(1); return false;
    case KeyEnd: f.MoveTo(f.Text.Length() + 1); return false;
    case KeyLeft: if (f.Cur > 1) f.MoveTo(f.Cur - 1); return false;
    case KeyRight: if (f.Cur <= f.Text.Length()) f.MoveTo(f.Cur + 1); return false;
    case KeyDelete: f.DeleteAtCursor(); return false;
    default: return Holds(EndKeysExt, code);
    }
}

// Acts on an ordinary key code; true when it ends the input.
bool OrdinaryKey(TLineField& f, std::uint8_t code) {
    if (code >= 32 && code <= 254) {
        f.Insert(code);
        return false;
    }
    switch (code) {
    case KeyBackspace: f.Backspace(); return false;
    case KeyCtrlY: f.Erase(); return false;
    default: return Holds(EndKeys, code);
    }
}

}  // namespace

TText LineInput(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t maxLen,
                std::uint8_t attr, std::uint8_t fillAttr, unsigned char fillChar,
                const TText& defaultText) {
    InputChanged = false;
    TText start = defaultText;
    start.Truncate(MaxInputLen);
    // Typing stops at the field's end too, so the text never runs past it.
    const auto limit = static_cast<std::uint8_t>(std::min<std::size_t>({maxLen, width, MaxInputLen}));
    TLineField field{x, y, width, limit, attr, fillAttr, fillChar, start, start.Length() + 1};

    ConGoto(x, y);
    ConSetAttr(attr);
    field.RedrawFrom(1);
    field.PlaceCursor();

    // The one place the reader sees the terminal's cursor.
    Screen->ShowCursor(true);
    TInput input;
    std::uint8_t endKey = 0;
    for (;;) {
        const std::uint8_t key = input.GetKey();
        if (key == 0) {
            const std::uint8_t code = input.GetKey();
            if (ExtendedKey(field, code)) {
                endKey = code;
                break;
            }
        } else if (OrdinaryKey(field, key)) {
            endKey = key;
            break;
        }
    }
    Screen->ShowCursor(false);
    LastEndKey = endKey;
    InputChanged = field.Text != start;
    return field.Text;
}

namespace {

// One run of frame cells: count copies of a character in an attribute, or
// cells passed over (Skip) or drawn in the terminal's reset colours (Reset).
struct TFrameRun {
    std::uint8_t Count;
    unsigned char Ch;
    std::int16_t Attr;
};

constexpr std::int16_t Skip = -1;
constexpr std::int16_t Reset = -2;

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

// One frame row, run by run. Each run goes through ConWriteAt so that the
// screen model records the frame's cells exactly as the terminal shows them
// (raw art text would store its escape bytes as cells), and the current
// attribute and cursor are left as they were.
void DrawFrameRow(const TFrameRow& row, std::uint8_t x, std::uint8_t y) {
    std::uint8_t col = x;
    for (std::size_t i = 0; i < row.Count; ++i) {
        const TFrameRun& run = row.Runs[i];
        if (run.Attr != Skip) {
            const auto attr = static_cast<std::uint8_t>(run.Attr == Reset ? 7 : run.Attr);
            ConWriteAt(col, y, attr, RepeatChar(run.Ch, run.Count));
        }
        col = static_cast<std::uint8_t>(col + run.Count);
    }
}

std::uint8_t YesCol(std::uint8_t mid) { return static_cast<std::uint8_t>(mid - 5); }
std::uint8_t NoCol(std::uint8_t mid) { return static_cast<std::uint8_t>(mid + 5); }

void DrawPlainButtons(std::uint8_t mid, std::uint8_t row) {
    ConWriteAt(YesCol(mid), row, 120, " YES ");
    ConWriteAt(NoCol(mid), row, 120, " NO ");
}

void DrawButtons(std::uint8_t mid, std::uint8_t row, std::int32_t sel) {
    DrawPlainButtons(mid, row);
    if (sel == 1) ConWriteAt(YesCol(mid), row, 63, " YES ");
    else ConWriteAt(NoCol(mid), row, 79, " NO ");
}

// The YES / NO choice after the text: NO is selected first.
std::int32_t ChooseYesNo(std::uint8_t mid, std::uint8_t row) {
    TInput input;
    std::int32_t sel = 0;
    for (;;) {
        DrawButtons(mid, row, sel);
        std::uint8_t key = input.GetKey();
        if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 32);
        switch (key) {
        case KeyEnter: return sel;
        case ' ': sel = sel == 0 ? 1 : 0; break;
        case 'N': return 0;
        case 'Y': return 1;
        case 0: {
            const std::uint8_t code = input.GetKey();
            if (code == KeyLeft) sel = 1;
            else if (code == KeyRight) sel = 0;
            break;
        }
        default: break;   // Escape does not close the box
        }
    }
}

}  // namespace

void PromptFrame(std::uint8_t x, std::uint8_t y) {
    for (std::size_t r = 0; r < std::size(FrameRows); ++r)
        DrawFrameRow(FrameRows[r], x, static_cast<std::uint8_t>(y + r));
}

std::int32_t PromptBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                       const TText& prompt, TText& text) {
    const std::uint8_t col = ConCol();
    const std::uint8_t row = ConRow();
    const std::uint8_t attr = ConGetAttr();

    PromptFrame(x1, y1);
    ConWriteAt(static_cast<std::uint8_t>(x1 + 3), static_cast<std::uint8_t>(y1 + 1), 127, prompt);
    const auto mid = static_cast<std::uint8_t>(x1 + (x2 - x1) / 2);
    const auto buttonRow = static_cast<std::uint8_t>(y2 - 2);
    DrawPlainButtons(mid, buttonRow);

    const auto width = static_cast<std::uint8_t>(x2 - x1 - 3);
    text = LineInput(static_cast<std::uint8_t>(x1 + 3), static_cast<std::uint8_t>(y1 + 2), width, width,
                     112, 120, 176, text);
    const std::int32_t result = ChooseYesNo(mid, buttonRow);

    ConGoto(col, row);
    ConSetAttr(attr);
    return result;
}
