#include "widgets/lightbar.h"

#include <algorithm>

#include "term/console.h"
#include "term/m_Input.h"
#include "text/text_helpers.h"

namespace {

// Second codes of the extended keys the list handles.
enum : std::uint8_t {
    ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75,
    ScanRight = 77, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81,
};

enum : std::uint8_t {
    KeyCtrlA = 1, KeyBackspace = 8, KeyEnter = 13, KeyCtrlY = 25, KeyEsc = 27,
};

// What OnKey receives for PgUp and PgDn while CommandKeys is on.
constexpr std::uint8_t PgUpCommand = 91;
constexpr std::uint8_t PgDnCommand = 93;

// The wave moves one character per step while no key is pressed.
constexpr int WaveStepMs = 60;

struct TCommandResult {
    std::uint8_t Key;
    std::int32_t Result;
};

constexpr TCommandResult CommandResults[] = {
    {'+', BarPlus}, {'-', BarMinus}, {'*', BarStar}, {'/', BarSlash}, {KeyBackspace, BarBackspace},
};

}  // namespace

struct TBar::TRunState {
    std::uint8_t X;
    std::uint8_t Y;
    std::uint8_t Width;
    std::uint8_t Rows;
    std::int32_t Top = 0;
    std::int32_t Result = -1;
    bool Finish = false;
    TText Arrows = "  ";
    TText WaveText;
    std::size_t WavePos = 1;
    bool WaveUpper = false;
    TInput Input;

    TRunState(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t rows)
        : X(x), Y(y), Width(width), Rows(rows) {}

    std::uint8_t RowOf(std::int32_t index) const {
        return static_cast<std::uint8_t>(Y + index - Top);
    }
    void End(std::int32_t result) {
        Result = result;
        Finish = true;
    }
};

void TBar::Add(const std::string& text) {
    Items.push_back(TBItem{text});
    Count = static_cast<std::int32_t>(Items.size());
}

std::int32_t TBar::Run(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t rows,
                       std::int32_t start) {
    TRunState run(x, y, width, std::max<std::uint8_t>(rows, 1));
    Place(run, std::max(start, 0));
    FullRedraw(run);
    ResetWave(run);
    while (!run.Finish) {
        DrawArrows(run);
        DrawSearchEcho();
        DrawScrollBar(run);
        Idle(run);
        HandleKey(run);
        ResetWave(run);
    }
    return run.Result;
}

// A Count set by hand beyond Items must not index past the end.
TText TBar::ItemText(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(Items.size())) return TText();
    return TText(Items[static_cast<std::size_t>(index)].Text);
}

// The start item goes on the first row unless that would leave rows empty
// below the last item; then the last page is shown.
void TBar::Place(TRunState& run, std::int32_t start) {
    if (start > Count - 1) {
        run.Top = 0;
        Current = 0;
    } else if (start > Count - run.Rows) {
        run.Top = std::max(Count - run.Rows, 0);
        Current = start;
    } else {
        run.Top = start;
        Current = start;
    }
}

void TBar::DrawItem(const TRunState& run, std::int32_t index, bool highlighted) {
    if (Count == 0) return;
    const TText text = ItemText(index);
    // The padding takes the colour the prefix or the text's last code chose.
    const TText line = (highlighted ? HiColor : LoColor) + PadRight(text, PipeWidth(text, run.Width), ' ');
    ConWritePiped(run.X, run.RowOf(index), 7, line);
    if (highlighted && OnHighlight != nullptr) OnHighlight(index);
}

void TBar::FullRedraw(const TRunState& run) {
    for (std::int32_t r = 0; r < run.Rows; ++r) {
        const std::int32_t index = run.Top + r;
        if (index <= Count - 1)
            DrawItem(run, index, false);
        else
            ConWriteAt(run.X, static_cast<std::uint8_t>(run.Y + r), 7, RepeatChar(' ', run.Width));
    }
    DrawItem(run, Current, true);
}

// Up or Down inside the window: only the two rows concerned are written.
void TBar::MoveBy(const TRunState& run, std::int32_t delta) {
    DrawItem(run, Current, false);
    Current += delta;
    DrawItem(run, Current, true);
}

// Written only when it changes, so idle passes send nothing.
void TBar::DrawArrows(TRunState& run) const {
    if (!ShowArrows) return;
    TText pair;
    pair.Append(run.Top > 0 ? '<' : ' ');
    pair.Append(run.Top + run.Rows < Count ? '>' : ' ');
    if (pair == run.Arrows) return;
    ConWriteAt(ArrowX, ArrowY, ArrowAttr, pair);
    run.Arrows = pair;
}

void TBar::DrawSearchEcho() const {
    if (SearchX != 0) ConWriteAt(SearchX, SearchY, SearchAttr, SearchText);
}

void TBar::DrawScrollBar(const TRunState& run) const {
    if (!ShowScrollBar || Count == 0) return;
    const auto col = static_cast<std::uint8_t>(run.X + run.Width - 1);
    for (std::int32_t r = 0; r < run.Rows; ++r)
        ConWriteAt(col, static_cast<std::uint8_t>(run.Y + r), BarAttr, TText::Of(BarChar));
    // A one-item list counts as being at its first item.
    std::int32_t thumb = Current * run.Rows / Count;
    if (Current == 0)
        thumb = 0;
    else if (Current == Count - 1)
        thumb = run.Rows - 1;
    ConWriteAt(col, static_cast<std::uint8_t>(run.Y + thumb), ThumbAttr, TText::Of(ThumbChar));
}

// The wave covers the visible columns only, so a text longer than the
// rectangle never spills over the screen beside the list.
void TBar::ResetWave(TRunState& run) const {
    run.WaveText = LowerStr(ItemText(Current));
    run.WaveText.Truncate(run.Width);
    run.WavePos = 1;
    run.WaveUpper = false;
}

void TBar::WaveStep(TRunState& run) const {
    if (run.WaveText.Empty()) return;
    const TText ch = TText::Of(run.WaveText.At(run.WavePos));
    const auto col = static_cast<std::uint8_t>(run.X + run.WavePos - 1);
    if (run.WaveUpper)
        ConWriteAt(col, run.RowOf(Current), WaveAttrHigh, UpperStr(ch));
    else
        ConWriteAt(col, run.RowOf(Current), WaveAttrLow, LowerStr(ch));
    if (++run.WavePos > run.WaveText.Length()) {
        run.WavePos = 1;
        run.WaveUpper = !run.WaveUpper;
    }
}

// Each step waits for input instead of sleeping: the wave keeps its pace
// while nothing is pressed, and a key ends the wait the moment it arrives.
void TBar::Idle(TRunState& run) const {
    while (!run.Input.KeyWaiting()) {
        WaveStep(run);
        run.Input.WaitInput(WaveStepMs);
    }
}

void TBar::HandleKey(TRunState& run) {
    const std::uint8_t key = run.Input.GetKey();
    if (key == 0)
        HandleExtended(run, run.Input.GetKey());
    else
        HandleOrdinary(run, key);
}

void TBar::HandleExtended(TRunState& run, std::uint8_t scan) {
    switch (scan) {
    case ScanHome:
        run.Top = 0;
        Current = 0;
        SearchFrom = 0;
        FullRedraw(run);
        break;
    case ScanEnd:
        if (Count > run.Rows) run.Top = Count - run.Rows;
        Current = std::max(Count - 1, 0);
        SearchFrom = 0;
        FullRedraw(run);
        break;
    case ScanUp:
        SearchFrom = 0;
        StepUp(run);
        break;
    case ScanDown:
        SearchFrom = 0;
        StepDown(run);
        break;
    case ScanPgUp:
        if (CommandKeys)
            PassCommand(run, PgUpCommand);
        else
            PageUp(run);
        break;
    case ScanPgDn:
        if (CommandKeys)
            PassCommand(run, PgDnCommand);
        else
            PageDown(run);
        break;
    case ScanLeft:
        SearchFrom = 0;
        run.End(BarLeft);
        break;
    case ScanRight:
        SearchFrom = 0;
        run.End(BarRight);
        break;
    default:
        break;
    }
}

void TBar::StepUp(TRunState& run) {
    if (Current > run.Top) {
        MoveBy(run, -1);
    } else if (run.Top > 0) {
        --run.Top;
        --Current;
        FullRedraw(run);
    }
}

void TBar::StepDown(TRunState& run) {
    if (Current >= Count - 1) return;
    if (Current < run.Top + run.Rows - 1) {
        MoveBy(run, 1);
    } else {
        ++run.Top;
        ++Current;
        FullRedraw(run);
    }
}

// The highlight keeps its row when a whole page fits above.
void TBar::PageUp(TRunState& run) {
    SearchFrom = 0;
    if (run.Top - run.Rows >= 0) {
        run.Top -= run.Rows;
        Current -= run.Rows;
    } else {
        run.Top = 0;
        Current = 0;
    }
    FullRedraw(run);
}

// A list that fits in the window has no next page.
void TBar::PageDown(TRunState& run) {
    SearchFrom = 0;
    if (Count <= run.Rows) return;
    if (Count - 1 > run.Top + run.Rows) {
        run.Top += run.Rows;
        Current = run.Top;
    } else {
        run.Top = Count - run.Rows;
        Current = Count - 1;
    }
    FullRedraw(run);
}

void TBar::PassCommand(const TRunState& run, std::uint8_t code) {
    if (OnKey != nullptr) OnKey(code, Current);
    FullRedraw(run);
}

void TBar::HandleOrdinary(TRunState& run, std::uint8_t key) {
    if (key == KeyEsc)
        run.End(BarEscape);
    else if (key == KeyEnter)
        Choose(run);
    // The handler may have drawn over the screen: the list is drawn again.
    if (OnKey != nullptr) {
        OnKey(key, Current);
        FullRedraw(run);
    }
    if (CommandKeys)
        CommandKey(run, key);
    else
        SearchKey(run, key);
}

// An empty list has nothing to choose, so Enter does not end it.
void TBar::Choose(TRunState& run) const {
    if (Count == 0) return;
    run.End(Current);
    if (OnSelect != nullptr) OnSelect(Current);
}

void TBar::CommandKey(TRunState& run, std::uint8_t key) const {
    for (const TCommandResult& command : CommandResults)
        if (command.Key == key) run.End(command.Result);
}

void TBar::SearchKey(TRunState& run, std::uint8_t key) {
    if (key == KeyCtrlA) {
        SearchFrom = SearchFrom + 1 > Count - 1 ? 0 : SearchFrom + 1;
        Search(run);
    } else if (key >= 32 && key <= 128) {
        SearchText += UpperStr(TText::Of(key));
        SearchFrom = 0;
        Search(run);
    } else if (key == KeyBackspace) {
        if (!SearchText.Empty()) SearchText.Truncate(SearchText.Length() - 1);
        // The trailing blank clears the cell of the removed character.
        if (SearchX != 0) ConWriteAt(SearchX, SearchY, SearchAttr, SearchText + TText(" "));
        SearchFrom = 0;
        Search(run);
    } else if (key == KeyCtrlY) {
        if (SearchX != 0) {
            ConGoto(SearchX, SearchY);
            ConWrite(RepeatChar(' ', SearchText.Len));
        }
        SearchText.Clear();
        SearchFrom = 0;
    }
}

// The found item always goes on the first row; no match changes nothing.
void TBar::Search(TRunState& run) {
    if (Count == 0 || SearchText.Empty()) return;
    for (std::int32_t i = std::max(SearchFrom, 0); i < Count; ++i) {
        if (UpperStr(ItemText(i)).View().find(SearchText.View()) == std::string_view::npos) continue;
        run.Top = i;
        Current = i;
        SearchFrom = i;
        FullRedraw(run);
        return;
    }
}
