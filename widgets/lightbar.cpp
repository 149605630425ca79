#include "widgets/lightbar.h"

#include <algorithm>

#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/console_at.h"

namespace {

// The wave moves one character per step while no key is pressed.
constexpr int WaveStepMs = 60;

struct TCommandResult {
    std::uint8_t Key;
    std::int32_t Result;
};

constexpr TCommandResult CommandResults[] = {
    {'+', BarPlus}, {'-', BarMinus}, {'*', BarStar}, {'/', BarSlash}, {KeyBackspace, BarBackspace},
};

// The extended keys the list acts on when CommandKeys leaves them to it:
// Left and Right end Run, the others move the window and the highlight.
struct TNavKey {
    std::uint8_t Scan;
    bool Ends;
    std::int32_t Result;
};

constexpr TNavKey NavKeys[] = {
    {KeyHome, false, 0}, {KeyEnd, false, 0},  {KeyUp, false, 0},        {KeyDown, false, 0},
    {KeyPgUp, false, 0}, {KeyPgDn, false, 0}, {KeyLeft, true, BarLeft}, {KeyRight, true, BarRight},
    {KeyCtrlHome, false, 0}, {KeyCtrlEnd, false, 0},
};

// A Count set by hand beyond Items must not index past the end.
TText ItemText(const TBar& bar, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(bar.Items.size())) return TText();
    return TText(bar.Items[static_cast<std::size_t>(index)].Text);
}

}  // namespace

void TBar::Add(const std::string& text) {
    Items.push_back(TBItem{text});
    Count = static_cast<std::int32_t>(Items.size());
}

// Each idle step is one wait for a key instead of a sleep: the wave keeps
// its pace while nothing is pressed, and a key ends the wait the moment it
// arrives. Keys already queued (typed ahead, pasted) are all taken before
// the list waits again.
std::int32_t TBar::Run(TTerminal& t, std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t rows,
                       std::int32_t start) {
    TBarRun run(t, *this, x, y, width, rows, start);
    while (!run.Finish) {
        if (t.Keyboard->HasKey()) {
            run.Step(t.Keyboard->TakeKey());
            continue;
        }
        run.IdleStep();
        t.Keyboard->WaitKey(WaveStepMs);
    }
    return run.Result;
}

TBarRun::TBarRun(TTerminal& term, TBar& bar, int x, int y, int width, int rows, std::int32_t start)
    : Term(term), Bar(bar), X(x), Y(y), Width(width), Rows(std::max(rows, 1)) {
    Place(std::max(start, 0));
    FullRedraw();
    ResetWave();
    DrawPass();
}

void TBarRun::Step(TKey key) {
    if (Bar.OnTake != nullptr && Bar.OnTake(key)) {
        if (Bar.TakeEnds) {
            Bar.TakeEnds = false;
            End(BarTaken);
            return;
        }
        ResetWave();
        DrawPass();
        return;
    }
    if (key.Extended)
        Extended(key);
    else
        Ordinary(key);
    ResetWave();
    if (!Finish) DrawPass();
}

void TBarRun::End(std::int32_t result) {
    Result = result;
    Finish = true;
}

// The start item goes on the first row unless that would leave rows empty
// below the last item; then the last page is shown.
void TBarRun::Place(std::int32_t start) {
    const std::int32_t count = Bar.Count;
    if (start > count - 1) {
        Top = 0;
        Bar.Current = 0;
    } else if (start > count - Rows) {
        Top = std::max(count - Rows, 0);
        Bar.Current = start;
    } else {
        Top = start;
        Bar.Current = start;
    }
}

void TBarRun::DrawItem(std::int32_t index, bool highlighted) const {
    if (Bar.Count == 0) return;
    const TText text = ItemText(Bar, index);
    // The padding takes the colour the prefix or the text's last code chose.
    const TText line = (highlighted ? Bar.HiColor : Bar.LoColor) + PadRight(text, PipeWidth(text, Narrow8(Width)), ' ');
    WritePipedAt(Term, X, RowOf(index), 7, line);
    if (highlighted && Bar.OnHighlight != nullptr) Bar.OnHighlight(index);
}

void TBarRun::FullRedraw() const {
    for (std::int32_t r = 0; r < Rows; ++r) {
        const std::int32_t index = Top + r;
        if (index <= Bar.Count - 1)
            DrawItem(index, false);
        else
            WriteAt(Term, X, Y + r, 7, RepeatChar(' ', Narrow8(Width)));
    }
    DrawItem(Bar.Current, true);
}

// The one way a key moves the window and the highlight. A step that stays
// inside the window writes only the two rows concerned; a scroll, and every
// other move even when it lands where it was, writes all rows.
void TBarRun::MoveTo(TBarPlace to, TRedraw redraw) {
    if (redraw == TRedraw::Step && to.Top == Top) {
        DrawItem(Bar.Current, false);
        Bar.Current = to.Current;
        DrawItem(Bar.Current, true);
        return;
    }
    Top = to.Top;
    Bar.Current = to.Current;
    FullRedraw();
}

// What each pass draws before it waits for a key.
void TBarRun::DrawPass() {
    DrawArrows();
    DrawSearchEcho();
    DrawScrollBar();
}

// Written only when it changes, so idle passes send nothing.
void TBarRun::DrawArrows() {
    if (!Bar.ShowArrows) return;
    TText pair;
    pair.Append(Top > 0 ? '<' : ' ');
    pair.Append(Top + Rows < Bar.Count ? '>' : ' ');
    if (pair == Arrows) return;
    WriteAt(Term, Bar.ArrowX, Bar.ArrowY, Bar.ArrowAttr, pair);
    Arrows = pair;
}

void TBarRun::DrawSearchEcho() const {
    if (Bar.SearchX != 0) WriteAt(Term, Bar.SearchX, Bar.SearchY, Bar.SearchAttr, Bar.SearchText);
}

void TBarRun::DrawScrollBar() const {
    if (!Bar.ShowScrollBar || Bar.Count == 0) return;
    const int col = X + Width - 1;
    for (int r = 0; r < Rows; ++r) WriteAt(Term, col, Y + r, Bar.BarAttr, TText::Of(Bar.BarChar));
    // A one-item list counts as being at its first item.
    std::int32_t thumb = Bar.Current * Rows / Bar.Count;
    if (Bar.Current == 0)
        thumb = 0;
    else if (Bar.Current == Bar.Count - 1)
        thumb = Rows - 1;
    WriteAt(Term, col, Y + thumb, Bar.ThumbAttr, TText::Of(Bar.ThumbChar));
}

// The wave covers the visible columns only, so a text longer than the
// rectangle never spills over the screen beside the list.
void TBarRun::ResetWave() {
    WaveText = LowerStr(ItemText(Bar, Bar.Current));
    WaveText.Truncate(static_cast<std::size_t>(Width));
    WavePos = 1;
    WaveUpper = false;
}

void TBarRun::IdleStep() {
    if (Bar.OnIdle != nullptr) Bar.OnIdle();
    if (WaveText.Empty()) return;
    const unsigned char ch = WaveText.At(WavePos);
    const int col = X + static_cast<int>(WavePos) - 1;
    if (WaveUpper)
        WriteAt(Term, col, RowOf(Bar.Current), Bar.WaveAttrHigh, TText::Of(UpperChar(ch)));
    else
        WriteAt(Term, col, RowOf(Bar.Current), Bar.WaveAttrLow, TText::Of(LowerChar(ch)));
    if (++WavePos > WaveText.Length()) {
        WavePos = 1;
        WaveUpper = !WaveUpper;
    }
}

// The wheel moves the highlight an entry a notch, as Up and Down do; a press
// on an entry highlights it and chooses it, as Enter does.
void TBarRun::Mouse(TKey key) {
    if (key.Code != KeyMousePress) {
        Bar.SearchFrom = 0;
        const std::uint8_t scan = key.Code == KeyWheelUp ? KeyUp : KeyDown;
        if (const std::optional<TBarPlace> to = PlaceAfter(scan)) MoveTo(*to, TRedraw::Step);
        return;
    }
    std::uint8_t col = 0;
    std::uint8_t row = 0;
    if (!ConMouseCell(Term, key, col, row) || col < X || col >= X + Width || row < Y || row >= Y + Rows) return;
    const std::int32_t index = Top + (row - Y);
    if (index >= Bar.Count) return;
    Bar.SearchFrom = 0;
    MoveTo({Top, index}, TRedraw::Step);
    Choose();
}

void TBarRun::Extended(TKey key) {
    if (key.IsMouse()) {
        Mouse(key);
        return;
    }
    const std::uint8_t scan = key.Code;
    if (Bar.CommandKeys && (scan == KeyPgUp || scan == KeyPgDn)) {
        PassCommand(key);
        return;
    }
    const auto nav =
        std::find_if(std::begin(NavKeys), std::end(NavKeys), [scan](const TNavKey& k) { return k.Scan == scan; });
    if (nav == std::end(NavKeys)) return;  // other extended keys are ignored
    // After any of these the next quick search starts from the first item.
    Bar.SearchFrom = 0;
    if (nav->Ends) {
        End(nav->Result);
        return;
    }
    const TRedraw redraw = scan == KeyUp || scan == KeyDown ? TRedraw::Step : TRedraw::Full;
    if (const std::optional<TBarPlace> to = PlaceAfter(scan)) MoveTo(*to, redraw);
}

// Where a move key takes the window and the highlight; nothing when it does
// not move and draws nothing: Up on the first item, Down on the last, PgDn
// in a list that fits the window. There is no wrap-around.
std::optional<TBarPlace> TBarRun::PlaceAfter(std::uint8_t scan) const {
    const std::int32_t count = Bar.Count;
    const std::int32_t cur = Bar.Current;
    switch (scan) {
    case KeyHome:
    case KeyCtrlHome: return TBarPlace{0, 0};
    case KeyEnd:
    case KeyCtrlEnd: return TBarPlace{count > Rows ? count - Rows : Top, std::max(count - 1, 0)};
    case KeyUp:
        if (cur > Top) return TBarPlace{Top, cur - 1};
        if (Top > 0) return TBarPlace{Top - 1, cur - 1};
        return std::nullopt;
    case KeyDown:
        if (cur >= count - 1) return std::nullopt;
        if (cur < Top + Rows - 1) return TBarPlace{Top, cur + 1};
        return TBarPlace{Top + 1, cur + 1};
    // The highlight keeps its row when a whole page fits above.
    case KeyPgUp:
        if (Top - Rows >= 0) return TBarPlace{Top - Rows, cur - Rows};
        return TBarPlace{0, 0};
    // The highlight goes to the first row of the next page, which may leave
    // rows empty below the last item.
    case KeyPgDn:
        if (count <= Rows) return std::nullopt;
        if (count - 1 > Top + Rows) return TBarPlace{Top + Rows, Top + Rows};
        return TBarPlace{count - Rows, count - 1};
    default: return std::nullopt;
    }
}

void TBarRun::PassCommand(TKey key) {
    if (Bar.OnKey != nullptr) Bar.OnKey(key, Bar.Current);
    FullRedraw();
}

void TBarRun::Ordinary(TKey key) {
    const std::uint8_t code = key.Code;
    if (code == KeyEscape)
        End(BarEscape);
    else if (code == KeyEnter)
        Choose();
    // The handler may have drawn over the screen: the list is drawn again.
    if (Bar.OnKey != nullptr) {
        Bar.OnKey(key, Bar.Current);
        FullRedraw();
    }
    if (Bar.CommandKeys)
        CommandKey(code);
    else
        SearchKey(code);
}

// An empty list has nothing to choose, so Enter does not end it.
void TBarRun::Choose() {
    if (Bar.Count == 0) return;
    End(Bar.Current);
    if (Bar.OnSelect != nullptr) Bar.OnSelect(Bar.Current);
}

void TBarRun::CommandKey(std::uint8_t key) {
    for (const TCommandResult& command : CommandResults)
        if (command.Key == key) End(command.Result);
}

void TBarRun::SearchKey(std::uint8_t key) {
    TText& text = Bar.SearchText;
    if (key == KeyCtrlA) {
        Bar.SearchFrom = Bar.SearchFrom + 1 > Bar.Count - 1 ? 0 : Bar.SearchFrom + 1;
        Search();
        return;
    }
    if (key >= 32 && key <= 128) {
        text.Append(UpperChar(key));
    } else if (key == KeyBackspace) {
        if (!text.Empty()) text.Truncate(text.Length() - 1);
        // The trailing blank clears the cell of the removed character.
        if (Bar.SearchX != 0) WriteAt(Term, Bar.SearchX, Bar.SearchY, Bar.SearchAttr, text + TText(" "));
    } else if (key == KeyCtrlY) {
        if (Bar.SearchX != 0) {
            GotoAt(Term, Bar.SearchX, Bar.SearchY);
            ConWrite(Term, RepeatChar(' ', text.Len));
        }
        text.Clear();  // an empty text finds nothing, so no search follows
    } else {
        return;
    }
    // A changed search text is looked for from the first item on.
    Bar.SearchFrom = 0;
    Search();
}

// The found item always goes on the first row; no match changes nothing.
void TBarRun::Search() {
    if (Bar.Count == 0 || Bar.SearchText.Empty()) return;
    for (std::int32_t i = std::max(Bar.SearchFrom, 0); i < Bar.Count; ++i) {
        if (UpperStr(ItemText(Bar, i)).View().find(Bar.SearchText.View()) == std::string_view::npos) continue;
        Bar.SearchFrom = i;
        MoveTo(TBarPlace{i, i}, TRedraw::Full);
        return;
    }
}
